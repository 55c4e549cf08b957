// How many colours the terminal shows, so that each gets the rendition it
// can show: bold and reverse without colours, bold for the bright ones
// with eight, the adapter's exact colours with 24-bit colour.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "terminal/rendition.h"

namespace mirald::terminal {

// From `term` (none for dumb, and for entries with fewer than 8 colours,
// such as vt100), COLORTERM (truecolor or 24bit: 24-bit colour; any other
// value: at least 16), the terminfo entry's colours, then the name itself.
ColourDepth colour_depth(const std::string& term, const std::string& colorterm);

// The same for this process's TERM and COLORTERM.
ColourDepth colour_depth_from_environment();

// The value of --colours: auto (nothing), none, 16, 256 or truecolor.
std::optional<std::optional<ColourDepth>> colour_depth_named(std::string_view name);

}  // namespace mirald::terminal
