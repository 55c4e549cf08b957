// SHOWMICE.COM: a stand-in program for comparing mouse drivers. It resets
// the driver (INT 33h function 00h) and puts the pointer at x 8, y 16 as
// the copies do (drivers differ on where a reset leaves it), then turns in
// a loop: each turn shows
// the button bits and the pointer's y (function 03h) in hex at the start
// of row 0, and asks DOS whether a key waits. Keys: R resets the driver
// again, S puts the pointer at x 8, y 16 (function 04h), C shows the
// release counts of the left, right and middle buttons (function 06h,
// which clears them) at the start of row 1, ESC ends.
#include "tests/dos/com/dos_services.h"

namespace {

// Four hex digits from `offset` on.
void put_hex(uint16_t segment, uint16_t offset, uint16_t value) {
  static const char digits[] = "0123456789ABCDEF";
  for (int i = 0; i < 4; ++i) {
    const char digit = digits[(value >> (12 - 4 * i)) & 0xF];
    helper::put_cell(segment, static_cast<uint16_t>(offset + 2 * i),
                     static_cast<uint16_t>(0x0700 | digit));
  }
}

void mouse_reset() {
  uint16_t ax;
  asm volatile("int $0x33" : "=a"(ax) : "a"(static_cast<uint16_t>(0x0000)) : "bx");
}

// Button bits in BX, y in DX.
uint16_t mouse_status(uint16_t& y) {
  uint16_t ax, bx, cx;
  asm volatile("int $0x33" : "=a"(ax), "=b"(bx), "=c"(cx), "=d"(y) : "a"(static_cast<uint16_t>(3)));
  return bx;
}

uint16_t mouse_releases(uint16_t button) {
  uint16_t ax, bx, cx, dx;
  asm volatile("int $0x33"
               : "=a"(ax), "=b"(bx), "=c"(cx), "=d"(dx)
               : "a"(static_cast<uint16_t>(6)), "b"(button));
  return bx;
}

void mouse_set_position(uint16_t x, uint16_t y) {
  uint16_t ax = 4;
  asm volatile("int $0x33" : "+a"(ax) : "c"(x), "d"(y));
}

bool key_waiting() {
  uint16_t ax;
  asm volatile("int $0x21" : "=a"(ax) : "a"(static_cast<uint16_t>(0x0B00)));
  return (ax & 0xFF) != 0;
}

}  // namespace

extern "C" [[noreturn]] void show_mouse() {
  const uint16_t segment = helper::screen_segment();
  mouse_reset();
  mouse_set_position(8, 16);
  for (;;) {
    uint16_t y;
    const uint16_t buttons = mouse_status(y);
    put_hex(segment, 0, buttons);
    put_hex(segment, 10, y);
    if (!key_waiting()) continue;
    const uint8_t c = static_cast<uint8_t>(helper::read_key());
    if (c == 0x1B) helper::exit_with(0);
    switch (c | 0x20) {
      case 'r':
        mouse_reset();
        break;
      case 's':
        mouse_set_position(8, 16);
        break;
      case 'c':
        for (uint16_t b = 0; b < 3; ++b)
          put_hex(segment, static_cast<uint16_t>(160 + 10 * b), mouse_releases(b));
        break;
      default:
        break;
    }
  }
}

HELPER_ENTRY(show_mouse);
