// SHOWKEYS.COM: a stand-in program for checking the harness itself. It marks
// the screen, then shows every key it reads on row 1 (character and scan
// code as two cells in attribute 0x1E) until ESC, and leaves the cursor at
// row 5, column 7.
#include "tests/dos/com/dos_services.h"

extern "C" [[noreturn]] void show_keys() {
  const uint16_t segment = helper::screen_segment();
  static const char mark[] = "SHOW";
  for (uint16_t i = 0; i < 4; ++i)
    helper::put_cell(segment, static_cast<uint16_t>(i * 2),
                     static_cast<uint16_t>(0x7000 | mark[i]));
  uint16_t offset = 160;
  for (;;) {
    const uint16_t key = helper::read_key();
    helper::put_cell(segment, offset, static_cast<uint16_t>(0x1E00 | (key & 0xFF)));
    helper::put_cell(segment, static_cast<uint16_t>(offset + 2),
                     static_cast<uint16_t>(0x1E00 | key >> 8));
    offset = static_cast<uint16_t>(offset + 4);
    if ((key & 0xFF) == 0x1B) break;
  }
  helper::set_cursor(0x0507);
  helper::exit_with(0);
}

HELPER_ENTRY(show_keys);
