// How a display adapter shows a text attribute: colours from the 16 of the
// CGA palette, blink and underline.
#pragma once

#include <cstdint>

namespace mirald::cli {

struct CellStyle {
  int fg = 7;  // 0 to 15
  int bg = 0;  // 0 to 15
  bool blink = false;
  bool underline = false;
  bool operator==(const CellStyle&) const = default;
};

// `mono`: as the monochrome adapter of mode 7 shows it. `bright_background`:
// bit 7 selects the bright backgrounds 8 to 15 instead of blinking.
CellStyle cell_style(std::uint8_t attr, bool mono, bool bright_background);

}  // namespace mirald::cli
