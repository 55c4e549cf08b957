#include "terminal/colour_depth.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>

namespace mirald::terminal {
namespace {

// -1 when terminfo has no entry for `term`.
int terminfo_colours(const std::string& term) {
  int error = 0;
  TERMINAL* saved = cur_term;
  if (setupterm(term.c_str(), -1, &error) != OK) {
    set_curterm(saved);
    return -1;
  }
  const int n = tigetnum("colors");
  del_curterm(set_curterm(saved));
  return n;
}

}  // namespace

int colour_count(const std::string& term, const std::string& colorterm) {
  if (!colorterm.empty()) return 16;
  if (term.empty()) return 8;
  if (const int n = terminfo_colours(term); n >= 0) return n >= 16 ? 16 : 8;
  for (const char* many : {"256color", "16color", "direct"})
    if (term.find(many) != std::string::npos) return 16;
  return 8;
}

int colour_count_from_environment() {
  const char* term = std::getenv("TERM");
  const char* colorterm = std::getenv("COLORTERM");
  return colour_count(term ? term : "", colorterm ? colorterm : "");
}

}  // namespace mirald::terminal
