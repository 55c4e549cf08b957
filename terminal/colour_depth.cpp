/*
 * Settles a colour depth from two strings by a chain of tests, the first match winning. A terminfo
 * entry, when found, decides alone; the terminal's name is searched only without one. The lookup
 * replaces the curses global cur_term and restores it before returning.
 */
#include "terminal/colour_depth.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>

namespace mirald::terminal {
namespace {

// The "colors" number of the terminfo entry of `term`: 0 when it has none,
// nothing when there is no entry.
std::optional<int> terminfo_colours(const std::string& term) {
  int error = 0;
  TERMINAL* saved = cur_term;
  if (setupterm(term.c_str(), -1, &error) != OK) {
    set_curterm(saved);
    return std::nullopt;
  }
  const int n = tigetnum("colors");
  // set_curterm returns the entry just loaded, which is freed; tigetnum must run before that.
  del_curterm(set_curterm(saved));
  // A missing capability comes back negative; 0 keeps that case apart from a missing entry.
  return n > 0 ? n : 0;
}

bool names(const std::string& term, const char* part) {
  return term.find(part) != std::string::npos;
}

}  // namespace

ColourDepth colour_depth(const std::string& term, const std::string& colorterm) {
  if (term == "dumb") return ColourDepth::none;
  if (colorterm == "truecolor" || colorterm == "24bit") return ColourDepth::truecolor;
  if (!term.empty()) {
    if (const auto n = terminfo_colours(term)) {
      if (*n >= 1 << 24) return ColourDepth::truecolor;
      if (*n >= 256) return ColourDepth::many;
      // With 8 colours, a COLORTERM that is set gives sixteen, an empty one eight.
      if (*n >= 16 || (*n >= 8 && !colorterm.empty())) return ColourDepth::sixteen;
      if (*n >= 8) return ColourDepth::eight;
      return ColourDepth::none;
    }
    if (names(term, "direct")) return ColourDepth::truecolor;
    if (names(term, "256color")) return ColourDepth::many;
    if (names(term, "16color")) return ColourDepth::sixteen;
  }
  return colorterm.empty() ? ColourDepth::eight : ColourDepth::sixteen;
}

ColourDepth colour_depth_from_environment() {
  const char* term = std::getenv("TERM");
  const char* colorterm = std::getenv("COLORTERM");
  return colour_depth(term ? term : "", colorterm ? colorterm : "");
}

std::optional<std::optional<ColourDepth>> colour_depth_named(std::string_view name) {
  // The outer value is present and the inner one empty; a bare nullopt would mean an unknown name.
  if (name == "auto") return std::optional<ColourDepth>();
  if (name == "none") return ColourDepth::none;
  if (name == "16") return ColourDepth::sixteen;
  if (name == "256") return ColourDepth::many;
  if (name == "truecolor") return ColourDepth::truecolor;
  return std::nullopt;
}

}  // namespace mirald::terminal
