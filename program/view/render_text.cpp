// Paints text rows 1 to 23 from the line at `top`: no wrapping, a line
// wider than the screen is cut at the right edge.
#include "program/core/commands.h"
#include "program/core/screen.h"

namespace {

constexpr uint16_t first_row = row_bytes;  // row 1, column 0
constexpr char TAB = 0x09;

}  // namespace

void render_text() {
  use_screen();
  const uint8_t* read = (const uint8_t*)at(settings.top);
  uint16_t blank = cell(' ', settings.text_attr);
  uint16_t attr = blank & 0xFF00;
  uint16_t write = first_row;
  uint16_t row_end = first_row;
  uint16_t column = 0;
  for (;;) {
    uint8_t b = *read++;
    if (column > 81) {
      // Skip state: the rest of a long line is passed over up to its LF.
      if (b == LF) goto end_of_row;
      if (b == 0) break;
      continue;
    }
    ++column;
    if (b > 0x1F) {
      if (column <= 80) {
        put_cell(write, attr | b);
        write += 2;
      }
    } else if (b == TAB) {
      // Four blanks wherever it stands, less those past the 80th cell.
      for (uint8_t i = 0; i < 4; ++i) {
        if (write != row_end + row_bytes) {
          put_cell(write, blank);
          write += 2;
        }
      }
      column += 3;
    } else if (b == LF) {
    end_of_row:
      row_end += row_bytes;
      column = 0;
      while (write != row_end) {
        put_cell(write, blank);
        write += 2;
      }
    } else if (b == 0) {
      break;
    }
    // Any other control byte has taken its column and leaves no cell.
    if (write == bottom_row) break;
  }
  settings.row_end = row_end;
  settings.column = column;
}
