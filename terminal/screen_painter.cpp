/*
 * Compares two frames cell by cell and writes escape sequences for the runs that differ, so two
 * equal frames give an empty string. The painter and the final dump of the screen write their
 * cells through the same helper, which remembers the last attribute sent in a variable that its
 * caller owns. A caller that resets the colours and then writes more cells must empty that
 * variable first.
 */
#include "terminal/screen_painter.h"

#include <algorithm>
#include <optional>

#include "text/cp437.h"
#include "text/utf8.h"

namespace mirald::terminal {
namespace {

// Writes the cells of one row from `first` to `last`, setting the
// rendition only where it changes.
void cells(std::string& out, const Frame& f, int row, int first, int last,
           std::optional<std::uint8_t>& attr, const PaintStyle& style) {
  for (int c = first; c <= last; ++c) {
    const auto i = static_cast<std::size_t>((row * Video::columns + c) * 2);
    // An empty `attr` equals no byte, so the first cell written sets its rendition. In `paint` the
    // value also carries over from one run to the next.
    if (attr != f.cells[i + 1]) {
      attr = f.cells[i + 1];
      out += sgr(*attr, style);
    }
    utf8::append(out, cp437::glyph(f.cells[i]));
  }
}

bool same_cell(const Frame& a, const Frame& b, int row, int column) {
  const auto i = static_cast<std::size_t>((row * Video::columns + column) * 2);
  return a.cells[i] == b.cells[i] && a.cells[i + 1] == b.cells[i + 1];
}

}  // namespace

Placement place_screen(int columns, int rows) {
  Placement at;
  at.first_row = rows < Video::rows ? Video::rows - rows : 0;
  // A terminal of 100 columns and 30 rows gives top 2 and left 10; one of 81 columns gives left 0.
  at.top = std::max(0, rows - Video::rows) / 2;
  at.left = std::max(0, columns - Video::columns) / 2;
  return at;
}

std::string paint(const Frame* before, const Frame& after, const PaintStyle& style,
                  const Placement& at) {
  std::string out;
  if (!before) out += "\x1b[0m\x1b[H\x1b[2J";
  const int first_row = at.first_row;
  const auto move_to = [&](int row, int column) {
    out += "\x1b[" + std::to_string(row - first_row + at.top + 1) + ';' +
           std::to_string(column + at.left + 1) + 'H';
  };
  const auto cursor_shown = [first_row](const Frame& f) {
    return f.cursor_visible && f.cursor.row >= first_row;
  };
  const bool was_shown = before && cursor_shown(*before);
  std::optional<std::uint8_t> attr;
  for (int r = first_row; r < Video::rows; ++r) {
    int c = 0;
    while (c < Video::columns) {
      if (before && same_cell(*before, after, r, c)) {
        ++c;
        continue;
      }
      // A run grows to the last differing cell in the row. The next run has its own move, so it
      // does not matter where the terminal leaves its cursor after the last column.
      int last = c;
      while (last + 1 < Video::columns && !(before && same_cell(*before, after, r, last + 1)))
        ++last;
      // The cursor moves about while cells are written: out of sight.
      if (was_shown && out.empty()) out += "\x1b[?25l";
      move_to(r, c);
      cells(out, after, r, c, last, attr, style);
      c = last + 1;
    }
  }
  if (attr) out += "\x1b[0m";
  const bool wrote = !out.empty();
  if (cursor_shown(after)) {
    // `before` is not null where it is read: without it `was_shown` is false and the test has
    // already succeeded. A cursor that merely moved needs no hiding or showing.
    if (wrote || !was_shown || before->cursor != after.cursor)
      move_to(after.cursor.row, after.cursor.column);
    if (wrote || !was_shown) out += "\x1b[?25h";
  } else if (!before || was_shown) {
    out += "\x1b[?25l";
  }
  return out;
}

std::string leave_on_screen(const Frame& frame, const PaintStyle& style) {
  const int last = frame.cursor_visible ? frame.cursor.row : Video::rows - 1;
  std::string out;
  for (int r = 0; r <= last; ++r) {
    // Empty again for each row, since the reset that ends a row has undone the rendition.
    std::optional<std::uint8_t> attr;
    cells(out, frame, r, 0, Video::columns - 1, attr, style);
    out += "\x1b[0m\r\n";
  }
  return out;
}

}  // namespace mirald::terminal
