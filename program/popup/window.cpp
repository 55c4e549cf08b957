// Framed pop-up windows with their shadow, drawn straight over the text
// rows. Nothing is saved: the next repaint of the text covers them.
#include "program/core/commands.h"
#include "program/core/pc_services.h"
#include "program/core/screen.h"

namespace {

constexpr uint8_t shadow_attr = 0x07;  // light grey on black
constexpr uint16_t middle_button = 2;
constexpr uint16_t answer_cell = 10 * row_bytes + 50 * 2;

}  // namespace

void shade_cells(uint16_t offset, uint16_t count) {
  do {
    put_attr(offset, shadow_attr);
    offset += 2;
  } while (--count);
}

void show_window(const char* text, uint16_t start, uint16_t width, uint16_t end, uint8_t attr) {
  use_screen();
  uint16_t row = start;
  do {
    for (uint16_t i = 0; i < width; ++i) put_cell(row + 2 * i, cell(*text++, attr));
    // Every row but the first casts a shadow two cells wide on its right.
    if (row != start) shade_cells(row + 2 * width, 2);
    row += row_bytes;
  } while (row != end);
  shade_cells(end + 4, width);
}

void wait_key_or_click() {
  if (settings.mouse_present == 1) {
    for (;;) {
      if (mouse_releases(middle_button) == 1) return;
      if (dos_input_status()) break;
    }
  }
  bios_read_key();
}

void echo_answer(char letter) {
  use_screen();
  put_cell(answer_cell, cell(letter, settings.window_attr));
  hide_cursor();
}
