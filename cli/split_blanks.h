// Splits a command line or a script into words at blanks and tabs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirald::cli {

// "lpr  -P x" -> {"lpr", "-P", "x"}; no quoting.
std::vector<std::string> split_blanks(std::string_view line);

}  // namespace mirald::cli
