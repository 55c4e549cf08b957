#include "maker/whole_file_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "maker/make_error.h"
#include "text/visible_text.h"

namespace mirald::maker {
namespace {

[[noreturn]] void fail(const std::filesystem::path& path, int error) {
  throw MakeError("cannot write " + visible_text(path.string()) + ": " + std::strerror(error));
}

// The mode that open(2) would give a new file: 0666 less the umask.
mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// 0 or the errno of the write that failed.
int write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return 0;
}

// What a path that exists and is not a regular file is, for the refusal.
const char* kind_of(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFDIR:
      return "a directory";
    case S_IFLNK:
      return "a symbolic link";
    case S_IFIFO:
      return "a FIFO";
    case S_IFSOCK:
      return "a socket";
    case S_IFCHR:
    case S_IFBLK:
      return "a device";
    default:
      return "something else";
  }
}

}  // namespace

void write_whole_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  // The rename would replace whatever is there: a device, a FIFO, a link.
  struct stat existing;
  const bool replaces = ::lstat(path.c_str(), &existing) == 0;
  if (replaces && !S_ISREG(existing.st_mode))
    throw MakeError("cannot write " + visible_text(path.string()) + ": it is " +
                    kind_of(existing.st_mode) + ", not a regular file");
  // A file replaced keeps its permissions: a private one stays private.
  const mode_t mode = replaces ? existing.st_mode & 07777 : new_file_mode();
  const std::filesystem::path directory =
      path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  // Built up in steps: GCC 12 at -O3 misreports the one-expression form.
  std::string leaf = ".";
  leaf += path.filename().string();
  leaf += ".XXXXXX";
  const std::string name = (directory / leaf).string();
  std::vector<char> pattern(name.begin(), name.end());
  pattern.push_back('\0');
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) fail(path, errno);
  const std::string temporary(pattern.data());
  int error = write_all(fd, bytes);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    fail(path, error);
  }
}

}  // namespace mirald::maker
