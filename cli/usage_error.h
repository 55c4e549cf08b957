// A command line that cannot be obeyed. The message names what is wrong;
// the command prints it after its own name and exits with status 2.
#pragma once

#include <iostream>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace mirald::cli {

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Fills `line` from `parse()`. Returns the status the command ends with when the line
// says so: 2 after a usage fault (the fault, then the usage, on standard error), 0 after
// --help (the usage on standard output); nothing when the command goes on.
template <class Line, class Parse>
std::optional<int> read_command_line(std::string_view name, std::string_view usage, Line& line,
                                     Parse&& parse) {
  try {
    line = parse();
  } catch (const UsageError& error) {
    std::cerr << name << ": " << error.what() << '\n' << usage;
    return 2;
  }
  if (line.help) {
    std::cout << usage;
    return 0;
  }
  return std::nullopt;
}

}  // namespace mirald::cli
