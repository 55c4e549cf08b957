/*
 * Builds a text report of two text-mode screens for a failing test. Each pair of rows is printed
 * as UTF-8 glyphs with carets under the cells that differ, while exact byte values gather in a
 * separate list that is added after the last row. Attributes count as well as characters, so two
 * rows can look alike and still be marked.
 */
#include "tests/dos/screen_diff.h"

#include <cstdio>

#include "text/cp437.h"
#include "text/utf8.h"

namespace mirald::test {
namespace {

// Limits the list of byte values only; the carets and the total still cover every differing cell.
constexpr std::size_t listed_cells = 40;

std::size_t cell_at(int row, int column) {
  return static_cast<std::size_t>((row * Video::columns + column) * 2);
}

bool differs(const Video::Screen& a, const Video::Screen& b, int row, int column) {
  const auto i = cell_at(row, column);
  return a[i] != b[i] || a[i + 1] != b[i + 1];
}

std::string row_glyphs(const Video::Screen& screen, int row) {
  std::string out;
  for (int column = 0; column < Video::columns; ++column)
    utf8::append(out, cp437::glyph(screen[cell_at(row, column)]));
  return out;
}

// Cutting the title first keeps the subtraction from wrapping below zero for one longer than a
// row.
std::string padded(const std::string& title) {
  std::string out = title.substr(0, Video::columns);
  return out + std::string(Video::columns - out.size(), ' ');
}

}  // namespace

std::string screen_diff(const Video::Screen& left, const Video::Screen& right,
                        const std::string& left_title, const std::string& right_title) {
  if (left == right) return {};
  std::string out = "    " + padded(left_title) + " | " + padded(right_title) + "\n";
  std::string cells;
  std::size_t count = 0;
  for (int row = 0; row < Video::rows; ++row) {
    char number[8];
    // Four characters wide, like the blank prefix of the title and caret lines, which keeps the
    // columns aligned.
    std::snprintf(number, sizeof number, "%2d  ", row);
    out += number + row_glyphs(left, row) + " | " + row_glyphs(right, row) + "\n";
    std::string marks;
    for (int column = 0; column < Video::columns; ++column) {
      const bool marked = differs(left, right, row, column);
      marks += marked ? '^' : ' ';
      if (!marked) continue;
      // Counts before it compares, so the total goes on growing after the list is full.
      if (++count <= listed_cells) {
        const auto i = cell_at(row, column);
        char line[80];
        std::snprintf(line, sizeof line, "  (%d, %d): %02x/%02x | %02x/%02x\n", row, column,
                      left[i], left[i + 1], right[i], right[i + 1]);
        cells += line;
      }
    }
    if (marks.find('^') != std::string::npos) out += "    " + marks + " | " + marks + "\n";
  }
  out += std::to_string(count) + " cells differ (char/attr, " + left_title + " | " + right_title +
         "):\n" + cells;
  if (count > listed_cells) out += "  ...\n";
  return out;
}

}  // namespace mirald::test
