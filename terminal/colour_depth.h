// How many colours the terminal shows, as `tput colors` tells, so that an
// 8-colour terminal gets bold instead of the bright colours it lacks.
#pragma once

#include <string>

namespace mirald::terminal {

// 16 or 8, from COLORTERM (set by terminals with more than 16 colours),
// then the terminfo entry of `term`, then the name itself.
int colour_count(const std::string& term, const std::string& colorterm);

// The same for this process's TERM and COLORTERM.
int colour_count_from_environment();

}  // namespace mirald::terminal
