// The lines of a converted text as the program shows them, and the two ways
// of making them fit its 80 columns: tab stops that the author meant, and
// long lines broken at blanks.
#pragma once

#include <cstddef>
#include <vector>

#include "maker/placed_text.h"

namespace mirald::maker {

// The tab stops that an author's TABs mean when nothing says otherwise.
constexpr std::size_t author_tab_stops = 8;

struct LongLine {
  std::size_t line;     // in the user's text
  std::size_t columns;  // as the program lays it out, trailing blanks aside
  // Its TABs make it too wide: at the author's stops it would fit.
  bool by_tabs = false;
  bool operator==(const LongLine&) const = default;
};

// The lines whose characters reach past column 80, in order. A TAB takes
// four columns, as the program draws it; the CR of a line end takes none.
std::vector<LongLine> long_lines(const PlacedText& text);

// Each TAB replaced by the blanks that reach the next stop, stops every
// `stops` columns (> 0).
PlacedText expand_tabs(const PlacedText& text, std::size_t stops);

// Each line wider than 80 columns broken at blanks into lines that fit,
// the blanks at a break dropped and each new line indented as the line it
// comes from; a word that fits on no line is cut. Other lines, blank lines
// and paragraphs stay as they are. A break takes the line end of its line,
// CR LF for a last line without one.
PlacedText wrap_lines(const PlacedText& text);

}  // namespace mirald::maker
