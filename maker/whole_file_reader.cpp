#include "maker/whole_file_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "machine/visible_text.h"

namespace mirald::maker {

std::vector<std::uint8_t> read_whole_file(const std::filesystem::path& path, std::size_t limit,
                                          const char* what) {
  const auto fail = [&](const std::string& reason) {
    throw std::runtime_error("cannot read " + visible_text(path.string()) + ": " + reason);
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(std::strerror(errno));
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  while (bytes.size() <= limit) {
    const std::size_t want = std::min(sizeof buffer, limit + 1 - bytes.size());
    const ssize_t n = ::read(fd, buffer, want);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      fail(std::strerror(error));
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  if (bytes.size() > limit) fail("larger than " + std::to_string(limit) + " bytes, " + what);
  return bytes;
}

}  // namespace mirald::maker
