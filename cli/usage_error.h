// A command line that cannot be obeyed. The message names what is wrong;
// the command prints it after its own name and exits with status 2.
#pragma once

#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cli/standard_output.h"

namespace mirald::cli {

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Fills `line` from `parse()`. Returns the status the command ends with when the line
// says so: 2 after a usage fault (the fault, then `synopsis` and where the options are
// told, on standard error), 0 after --help (`help()` on standard output, or 2 when it
// cannot be written); nothing when the command goes on.
template <class Line, class Parse, class Help>
std::optional<int> read_command_line(std::string_view name, std::string_view synopsis, Help&& help,
                                     Line& line, Parse&& parse) {
  try {
    line = parse();
  } catch (const UsageError& error) {
    std::cerr << name << ": " << error.what() << '\n'
              << synopsis << "'" << name << " --help' lists every option.\n";
    return 2;
  }
  if (line.help) return print_for(name, help());
  return std::nullopt;
}

}  // namespace mirald::cli
