// Turns the PC text screen into the escape sequences that show it on a
// terminal: each cell's code page 437 glyph in the rendition of its
// attribute byte.
#pragma once

#include <cstdint>
#include <string>

#include "machine/video.h"
#include "terminal/rendition.h"

namespace mirald::terminal {

using Frame = Video::Frame;

// Where the PC screen stands on the terminal.
struct Placement {
  int first_row = 0;  // the first PC row shown: 1 on a terminal of 24 rows, which shows 1 to 24
  int top = 0;        // the terminal row (from 0) that shows it
  int left = 0;       // the terminal column (from 0) that shows PC column 0
  bool operator==(const Placement&) const = default;
};

// On a terminal of `columns` x `rows`, at least 80 x 24: centred on a larger
// one, the blank margins split evenly (the odd one below and to the right).
Placement place_screen(int columns, int rows);

// The bytes that turn a terminal showing `before` into one showing `after`,
// writing only the cells that differ. Without `before` the whole terminal is
// cleared and the screen drawn. The terminal cursor ends where the PC's
// cursor is, shown only while that lies on the screen; colours are reset at
// the end.
std::string paint(const Frame* before, const Frame& after, const PaintStyle& style,
                  const Placement& at = {});

// The screen as lines of text for the terminal's normal screen, from the
// top row down to the cursor's row (all rows when the cursor is off the
// screen), as DOS leaves a program's last screen for the prompt.
std::string leave_on_screen(const Frame& frame, const PaintStyle& style);

}  // namespace mirald::terminal
