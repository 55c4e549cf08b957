// The two bars around the text area and the cursor routines.
#include "program/core/commands.h"
#include "program/core/pc_services.h"
#include "program/core/screen.h"

uint16_t fill_blanks(uint16_t offset, uint16_t count, uint8_t attr) {
  do {
    put_cell(offset, cell(' ', attr));
    offset += 2;
  } while (--count);
  return offset;
}

void set_cursor(uint8_t row, uint8_t column) { bios_set_cursor((uint16_t)(row << 8 | column)); }

// Row 25 lies just below the screen, where the cursor is not seen.
void hide_cursor() { set_cursor(25, 0); }

namespace {

// `count` bytes of `text` as cells in `attr` from `offset`, then blanks to
// the end of the row.
void draw_bar(uint16_t offset, const char* text, uint16_t count, uint8_t attr) {
  for (uint16_t i = 0; i < count; ++i) put_cell(offset + 2 * i, cell(text[i], attr));
  fill_blanks(offset + 2 * count, 80 - count, attr);
}

}  // namespace

extern "C" const char bottom_bar_text[20];

void draw_bars() {
  use_screen();
  uint8_t attr = settings.bar_attr;
  // The name without its drive letter and colon; NUL padding shows blank.
  draw_bar(0, settings.text_path + 2, 12, attr);
  draw_bar(bottom_row, bottom_bar_text, 19, attr);
}

void redraw_bars() {
  hide_cursor();
  draw_bars();
}
