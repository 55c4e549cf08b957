/*
 * Turns the character byte of each cell into UTF-8, one line per screen row, leaving out the
 * attributes and keeping trailing blanks.
 */
#include "cli/screen_formats.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace mirald::cli {

std::string screen_text(const Snapshot& shot) {
  std::string out;
  for (int row = 0; row < Video::rows; ++row) {
    for (int column = 0; column < Video::columns; ++column)
      utf8::append(out, cp437::glyph(shot.cells[(row * Video::columns + column) * 2]));
    out += '\n';
  }
  return out;
}

}  // namespace mirald::cli
