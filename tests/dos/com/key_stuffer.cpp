// KEYS.COM: puts keystrokes into the BIOS keyboard buffer for the next
// program. The command tail holds one group of four hex digits per key, the
// scan code then the character, as INT 16h function 05h takes them in CX.
// Exit code 1: the buffer refused a key (it holds 15); 2: a malformed tail.
#include "tests/dos/com/dos_services.h"

namespace {

// False when the buffer is full: the BIOS answers AL = 1.
bool stuff(uint16_t key) {
  uint16_t ax;
  asm volatile("int $0x16" : "=a"(ax) : "a"(static_cast<uint16_t>(0x0500)), "c"(key));
  return (ax & 0xFF) == 0;
}

}  // namespace

extern "C" [[noreturn]] void stuff_keys() {
  const uint8_t length = helper::psp_tail[0];
  uint16_t key = 0;
  int digits = 0;
  for (uint8_t i = 1; i <= length && i < sizeof helper::psp_tail; ++i) {
    const uint8_t c = helper::psp_tail[i];
    if (c == ' ' || c == '\t' || c == '\r') continue;
    const int value = helper::hex_value(c);
    if (value < 0) {
      helper::print("KEYS: not a hex digit\r\n$");
      helper::exit_with(2);
    }
    key = static_cast<uint16_t>(key << 4 | value);
    if (++digits % 4 == 0 && !stuff(key)) {
      helper::print("KEYS: keyboard buffer full\r\n$");
      helper::exit_with(1);
    }
  }
  if (digits % 4 != 0) {
    helper::print("KEYS: incomplete key\r\n$");
    helper::exit_with(2);
  }
  helper::exit_with(0);
}

HELPER_ENTRY(stuff_keys);
