// CATCH.COM: readies DOSBox's mouse for a scenario. DOSBox passes pointer
// motion only once it has captured the pointer, and the click that
// captures it loses its press but counts its release, which no reset
// clears. So this resets the mouse driver, creates READY.DAT to tell the
// host to click once, and takes button 0's releases until that click's
// release has come. Exit code 1: no mouse driver, 2: READY.DAT not written.
#include "tests/dos/com/dos_services.h"

namespace {

uint16_t mouse_reset() {
  uint16_t ax;
  asm volatile("int $0x33" : "=a"(ax) : "a"(static_cast<uint16_t>(0x0000)) : "bx");
  return ax;
}

// The driver answers the buttons held in AX, the count in BX.
uint16_t left_releases() {
  uint16_t ax, bx;
  asm volatile("int $0x33"
               : "=a"(ax), "=b"(bx)
               : "a"(static_cast<uint16_t>(0x0006)), "b"(static_cast<uint16_t>(0))
               : "cx", "dx");
  return bx;
}

}  // namespace

extern "C" [[noreturn]] void catch_click() {
  if (mouse_reset() != 0xFFFF) {
    helper::print("CATCH: no mouse driver\r\n$");
    helper::exit_with(1);
  }
  const uint16_t ready = helper::create_file("READY.DAT");
  if (ready == 0 || !helper::close_file(ready)) {
    helper::print("CATCH: cannot write READY.DAT\r\n$");
    helper::exit_with(2);
  }
  while (left_releases() == 0) {
  }
  helper::exit_with(0);
}

HELPER_ENTRY(catch_click);
