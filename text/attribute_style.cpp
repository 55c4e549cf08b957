/*
 * Splits an attribute byte into what a renderer needs: colours for cell_style(), or a look without
 * colours for the other two functions. Monochrome attributes go through mono_look() in both cases,
 * so the two forms agree. The caller's flag decides whether bit 7 blinks or brightens the
 * background, never both.
 */
#include "text/attribute_style.h"

namespace mirald {
namespace {

constexpr std::uint8_t blink_bit = 0x80;
constexpr std::uint8_t intense_bit = 0x08;

}  // namespace

MonoLook mono_look(std::uint8_t attr, bool bright_background) {
  MonoLook look;
  const bool bit7 = (attr & blink_bit) != 0;
  // Only the foreground and background colour numbers choose the look.
  switch (attr & 0x77) {
    case 0x00:
      look.kind = MonoLook::hidden;
      // Returns before the blink is set, so a hidden cell never blinks, even for 0x80.
      return look;
    case 0x70:
      look.kind = MonoLook::reverse;
      look.bright_reverse = bit7 && bright_background;
      break;
    default:
      look.kind = (attr & 0x07) == 0x01 ? MonoLook::underline : MonoLook::normal;
      look.intense = (attr & intense_bit) != 0;
  }
  look.blink = bit7 && !bright_background;
  return look;
}

MonoLook colourless_look(std::uint8_t attr, bool mono, bool bright_background) {
  if (mono) return mono_look(attr, bright_background);
  MonoLook look;
  const int fg = attr & 0x0F;
  const int bg = bright_background ? attr >> 4 : (attr >> 4) & 0x07;
  // The comparison takes in the intense bit: 0x88 is hidden with bright backgrounds (8 on 8), but
  // otherwise is intense text on black (8 on 0).
  if (fg == bg) {
    look.kind = MonoLook::hidden;
    return look;
  }
  look.kind = bg != 0 ? MonoLook::reverse : MonoLook::normal;
  look.intense = (attr & intense_bit) != 0;
  look.blink = (attr & blink_bit) != 0 && !bright_background;
  return look;
}

CellStyle cell_style(std::uint8_t attr, bool mono, bool bright_background) {
  CellStyle style;
  if (mono) {
    const MonoLook look = mono_look(attr, bright_background);
    switch (look.kind) {
      case MonoLook::hidden:
        style.fg = 0;
        break;
      case MonoLook::reverse:
        style.fg = 0;
        style.bg = look.bright_reverse ? 15 : 7;
        break;
      case MonoLook::underline:
      case MonoLook::normal:
        style.fg = look.intense ? 15 : 7;
        style.underline = look.kind == MonoLook::underline;
    }
    style.blink = look.blink;
    return style;
  }
  style.fg = attr & 0x0F;
  style.bg = attr >> 4;
  if (!bright_background) {
    style.blink = (attr & blink_bit) != 0;
    // Bit 7 has become the blink, so it must leave the colour: 0x9F gives background 1, not 9.
    style.bg &= 0x07;
  }
  return style;
}

}  // namespace mirald
