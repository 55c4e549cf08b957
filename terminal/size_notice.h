// What the runner shows while the terminal is too small for the PC screen:
// the sizes and the way out, wrapped to the terminal's width.
#pragma once

#include <string>

namespace mirald::terminal {

// The smallest terminal that shows the screen: 80 columns, 24 rows (the
// top bar then goes into the title).
constexpr int least_columns = 80;
constexpr int least_rows = 24;

// Lines of at most `columns` characters separated by CR LF, no more than
// `rows` of them; when the whole notice does not fit, the way out alone.
std::string size_notice(int columns, int rows);

}  // namespace mirald::terminal
