#include "cli/standard_output.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

namespace mirald::cli {

// Through std::cout, flushed at once, so that whatever else went there comes first
// and the write's own errno tells why it failed.
void write_standard_output(std::string_view bytes) {
  errno = 0;
  std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  std::cout.flush();
  if (std::cout) return;
  const int error = errno;
  std::cout.clear();
  throw OutputError(std::string("cannot write standard output: ") +
                    (error != 0 ? std::strerror(error) : "the write failed"));
}

int print_for(std::string_view command, std::string_view bytes) {
  try {
    write_standard_output(bytes);
  } catch (const OutputError& error) {
    std::cerr << command << ": " << error.what() << '\n';
    return 2;
  }
  return 0;
}

}  // namespace mirald::cli
