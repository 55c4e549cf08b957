#include "cli/cell_style.h"
#include "cli/screen_formats.h"
#include "machine/cp437.h"

namespace mirald::cli {
namespace {

// ANSI numbers the colours red first (bit 0), the PC blue first.
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string sgr(const CellStyle& style) {
  std::string out = "\x1b[0;";
  out += std::to_string((style.fg < 8 ? 30 : 90) + ansi_colour[style.fg & 7]);
  out += ';';
  out += std::to_string((style.bg < 8 ? 40 : 100) + ansi_colour[style.bg & 7]);
  if (style.blink) out += ";5";
  if (style.underline) out += ";4";
  out += 'm';
  return out;
}

}  // namespace

std::string screen_ansi(const Snapshot& shot, bool bright_background) {
  const bool mono = shot.mode == 7;
  std::string out;
  for (int row = 0; row < Video::rows; ++row) {
    std::optional<CellStyle> current;
    for (int column = 0; column < Video::columns; ++column) {
      const std::uint8_t* cell = &shot.cells[(row * Video::columns + column) * 2];
      CellStyle style = cell_style(cell[1], mono, bright_background);
      if (style != current) out += sgr(style);
      current = style;
      cp437::append_utf8(out, cp437::glyph(cell[0]));
    }
    out += "\x1b[0m\n";
  }
  return out;
}

}  // namespace mirald::cli
