// Standard output as the commands write it: whole, or with the reason why
// not, so that `mirald info > /dev/full` fails as loudly as a full disk.
#pragma once

#include <stdexcept>
#include <string_view>

namespace mirald::cli {

// "cannot write standard output: REASON".
struct OutputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Writes all of `bytes` to standard output and flushes it, or throws OutputError.
void write_standard_output(std::string_view bytes);

// Writes `bytes`; returns 0, or 2 after saying why not on standard error,
// after `command` ("mirald make").
int print_for(std::string_view command, std::string_view bytes);

}  // namespace mirald::cli
