// How a display adapter shows a text attribute byte: the colour adapter
// through its 16 colours, the monochrome adapter through its few looks.
// Every rendering of the screen (terminal, ANSI, HTML) starts here.
#pragma once

#include <array>
#include <cstdint>

namespace mirald {

struct Rgb {
  std::uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// The colour adapter's 16 colours as its monitor shows them (colour 6 is
// brown, not dark yellow).
constexpr std::array<Rgb, 16> palette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// The monochrome adapter knows four looks; intensity brightens the normal
// and underlined ones, and attribute bit 7 blinks any but the hidden one.
struct MonoLook {
  enum Kind { normal, underline, reverse, hidden };
  Kind kind = normal;
  bool intense = false;
  bool blink = false;
  // Bit 7 as a bright background: the reverse look on bright white.
  bool bright_reverse = false;
  bool operator==(const MonoLook&) const = default;
};

// `bright_background`: bit 7 brightens the background instead of blinking.
MonoLook mono_look(std::uint8_t attr, bool bright_background);

// The look of an attribute where there are no colours. The monochrome
// adapter's own looks for `mono`; for the colour adapter, a background
// other than black shows reversed (the bars and windows stand out from the
// text as they do in colour), a foreground equal to its background hidden,
// and a bright foreground intense.
MonoLook colourless_look(std::uint8_t attr, bool mono, bool bright_background);

// An attribute in the palette's colours.
struct CellStyle {
  int fg = 7;  // 0 to 15
  int bg = 0;  // 0 to 15
  bool blink = false;
  bool underline = false;
  bool operator==(const CellStyle&) const = default;
};

// `mono`: as the monochrome adapter of mode 7 shows it, its looks in the
// palette's greys and white.
CellStyle cell_style(std::uint8_t attr, bool mono, bool bright_background);

}  // namespace mirald
