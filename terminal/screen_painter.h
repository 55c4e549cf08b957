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

// The bytes that turn a terminal showing `before` into one showing `after`,
// writing only the cells that differ. Without `before` the whole screen is
// cleared and drawn. The terminal cursor ends where the PC's cursor is,
// shown only while that lies on the screen; colours are reset at the end.
// `first_row` is the PC row on the terminal's top row: 1 on a terminal of
// 24 rows, which shows rows 1 to 24.
std::string paint(const Frame* before, const Frame& after, const PaintStyle& style,
                  int first_row = 0);

// The screen as lines of text for the terminal's normal screen, from the
// top row down to the cursor's row (all rows when the cursor is off the
// screen), as DOS leaves a program's last screen for the prompt.
std::string leave_on_screen(const Frame& frame, const PaintStyle& style);

}  // namespace mirald::terminal
