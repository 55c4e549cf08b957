// A command line that cannot be obeyed. The message names what is wrong;
// the command prints it after its own name and exits with status 2.
#pragma once

#include <stdexcept>

namespace mirald::cli {

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace mirald::cli
