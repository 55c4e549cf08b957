#include "cli/cell_style.h"

namespace mirald::cli {
namespace {

constexpr std::uint8_t blink_bit = 0x80;
constexpr std::uint8_t intense_bit = 0x08;

// The monochrome adapter knows only four looks: hidden (foreground and
// background both 0), reverse (background 7 on foreground 0), underlined
// (foreground 1) and normal; intensity brightens the normal looks.
CellStyle mono_style(std::uint8_t attr, bool bright_background) {
  CellStyle style;
  const bool bit7 = (attr & blink_bit) != 0;
  const std::uint8_t look = attr & 0x77;
  if (look == 0x00) {
    style.fg = 0;
    style.bg = 0;
    return style;
  }
  if (look == 0x70) {
    style.fg = 0;
    style.bg = bit7 && bright_background ? 15 : 7;
  } else {
    style.fg = (attr & intense_bit) != 0 ? 15 : 7;
    style.bg = 0;
    style.underline = (attr & 0x07) == 0x01;
  }
  style.blink = bit7 && !bright_background;
  return style;
}

}  // namespace

CellStyle cell_style(std::uint8_t attr, bool mono, bool bright_background) {
  if (mono) return mono_style(attr, bright_background);
  CellStyle style;
  style.fg = attr & 0x0F;
  style.bg = attr >> 4;
  if (!bright_background) {
    style.blink = (attr & blink_bit) != 0;
    style.bg &= 0x07;
  }
  return style;
}

}  // namespace mirald::cli
