/*
 * Writes a snapshot as UTF-8 text with SGR sequences, giving a new sequence only where the
 * rendition changes along a row.
 */
#include "cli/screen_formats.h"
#include "terminal/rendition.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace mirald::cli {

std::string screen_ansi(const Snapshot& shot, bool bright_background) {
  const terminal::PaintStyle style{shot.mode == 7, terminal::ColourDepth::sixteen,
                                   bright_background};
  std::string out;
  for (int row = 0; row < Video::rows; ++row) {
    // Empty again for each row, because the reset that ended the row before undid its colours.
    std::string current;
    for (int column = 0; column < Video::columns; ++column) {
      // Two bytes a cell, character then attribute: with 80 columns, row 1 column 2 starts at byte
      // 164.
      const std::uint8_t* cell = &shot.cells[(row * Video::columns + column) * 2];
      std::string rendition = terminal::sgr(cell[1], style);
      if (rendition != current) out += rendition;
      current = std::move(rendition);
      utf8::append(out, cp437::glyph(cell[0]));
    }
    out += "\x1b[0m\n";
  }
  return out;
}

}  // namespace mirald::cli
