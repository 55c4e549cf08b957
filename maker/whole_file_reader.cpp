#include "maker/whole_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "text/visible_text.h"

namespace mirald::maker {
namespace {

// Reads `fd` up to `limit` + 1 bytes, throwing "cannot read NAME: REASON".
std::vector<std::uint8_t> read_bounded(int fd, const std::string& name, std::size_t limit,
                                       const char* what) {
  const auto fail = [&](const std::string& reason) {
    throw std::runtime_error("cannot read " + name + ": " + reason);
  };
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[65536];
  while (bytes.size() <= limit) {
    const std::size_t want = std::min(sizeof buffer, limit + 1 - bytes.size());
    const ssize_t n = ::read(fd, buffer, want);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(std::strerror(errno));
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  if (bytes.size() > limit) fail("larger than " + std::to_string(limit) + " bytes, " + what);
  return bytes;
}

}  // namespace

std::vector<std::uint8_t> read_whole_file(const std::filesystem::path& path, std::size_t limit,
                                          const char* what) {
  const std::string name = visible_text(path.string());
  // Opening a FIFO or a device may wait for a writer or act on the device:
  // nothing but a regular file is read, and nothing waits for one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot read " + name + ": " + std::strerror(errno));
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw std::runtime_error("cannot read " + name + ": not a regular file");
  }
  try {
    std::vector<std::uint8_t> bytes = read_bounded(fd, name, limit, what);
    ::close(fd);
    return bytes;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

std::vector<std::uint8_t> read_standard_input(std::size_t limit, const char* what) {
  return read_bounded(STDIN_FILENO, "standard input", limit, what);
}

}  // namespace mirald::maker
