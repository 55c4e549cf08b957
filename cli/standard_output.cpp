#include "cli/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

namespace mirald::cli {

void write_standard_output(std::string_view bytes) {
  // Nothing of what went through std::cout may come after these bytes.
  std::cout.flush();
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw OutputError(std::string("cannot write standard output: ") + std::strerror(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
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
