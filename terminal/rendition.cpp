/*
 * Builds one escape sequence for an attribute byte: a reset, then codes each led by a semicolon,
 * then the closing letter. Depending on the colour depth, the codes come either from the
 * colourless look or from the cell's foreground and background numbers. For 256 colours the
 * nearest entries are worked out at compile time, so the search costs nothing while drawing.
 */
#include "terminal/rendition.h"

#include <array>

#include "text/attribute_style.h"

namespace mirald::terminal {
namespace {

// PC colour numbers (blue 1, red 4) to ANSI ones (red 1, blue 4).
constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void add(std::string& out, int code) {
  out += ';';
  out += std::to_string(code);
}

void add_rgb(std::string& out, int selector, const Rgb& c) {
  add(out, selector);
  add(out, 2);
  add(out, c.r);
  add(out, c.g);
  add(out, c.b);
}

void look(std::string& out, const MonoLook& l) {
  switch (l.kind) {
    case MonoLook::hidden:
      add(out, 8);
      break;
    case MonoLook::reverse:
      add(out, 7);
      break;
    case MonoLook::underline:
      add(out, 4);
      break;
    case MonoLook::normal:
      break;
  }
  if (l.intense) add(out, 1);
  if (l.blink) add(out, 5);
}

void colours(std::string& out, const CellStyle& s, ColourDepth depth) {
  if (s.underline) add(out, 4);
  if (s.blink) add(out, 5);
  int fg = s.fg;
  int bg = s.bg;
  switch (depth) {
    case ColourDepth::eight:
      // Bold stands for the bright bit, so it is tested before the masks drop that bit: foreground
      // 14 gives 1 and then 33, background 12 gives 41. Once masked, neither number can reach the
      // 90 and 100 ranges below.
      if (fg & 8) add(out, 1);
      fg &= 7;
      bg &= 7;
      [[fallthrough]];
    case ColourDepth::sixteen:
    case ColourDepth::none:
      add(out, fg < 8 ? 30 + ansi[fg] : 90 + ansi[fg - 8]);
      add(out, bg < 8 ? 40 + ansi[bg] : 100 + ansi[bg - 8]);
      break;
    case ColourDepth::many:
      add(out, 38);
      add(out, 5);
      add(out, nearest_256(fg));
      add(out, 48);
      add(out, 5);
      add(out, nearest_256(bg));
      break;
    case ColourDepth::truecolor:
      add_rgb(out, 38, palette[static_cast<std::size_t>(fg)]);
      add_rgb(out, 48, palette[static_cast<std::size_t>(bg)]);
      break;
  }
}

constexpr int distance(const Rgb& a, int r, int g, int b) {
  return (a.r - r) * (a.r - r) + (a.g - g) * (a.g - g) + (a.b - b) * (a.b - b);
}

// Entries 0 to 15 are left out: the terminal's theme chooses them.
constexpr int nearest_entry(const Rgb& c) {
  constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
  int best = 16;
  // Entry 16 is the cube's black, so this is its own distance. The strict comparison below keeps
  // the lower entry on a tie.
  int best_distance = distance(c, 0, 0, 0);
  for (int i = 16; i < 256; ++i) {
    int r, g, b;
    if (i < 232) {
      // Blue counts fastest, then green, then red: entry 130 is 114 past the start, which gives
      // steps 3, 1 and 0 and so the colour 175, 95, 0.
      r = levels[(i - 16) / 36];
      g = levels[(i - 16) / 6 % 6];
      b = levels[(i - 16) % 6];
    } else {
      r = g = b = 8 + 10 * (i - 232);
    }
    if (const int d = distance(c, r, g, b); d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

constexpr std::array<int, 16> nearest = [] {
  std::array<int, 16> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = nearest_entry(palette[i]);
  return table;
}();

}  // namespace

// The mask keeps every index inside the table: 16 wraps to 0.
int nearest_256(int index) { return nearest[static_cast<std::size_t>(index & 15)]; }

std::string sgr(std::uint8_t attr, const PaintStyle& style) {
  std::string out = "\x1b[0";
  if (style.depth == ColourDepth::none)
    look(out, colourless_look(attr, style.mono, style.bright_background));
  else
    colours(out, cell_style(attr, style.mono, style.bright_background), style.depth);
  out += 'm';
  return out;
}

}  // namespace mirald::terminal
