#include "cli/scratch_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace mirald::cli {
namespace {

[[noreturn]] void fail(const std::string& what, int error) {
  throw std::runtime_error("cannot make a scratch directory for the snapshot: " + what + ": " +
                           std::strerror(error));
}

// $TMPDIR where the user set it; else /dev/shm, which is memory: making,
// filling and removing the directory on a disk's file system cost some
// 0.3 ms of each snapshot; else /tmp.
std::filesystem::path scratch_base() {
  if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && *tmpdir) {
    std::error_code error;
    if (std::filesystem::path base = std::filesystem::temp_directory_path(error); !error)
      return base;
  }
  struct stat st {};
  if (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0)
    return "/dev/shm";
  return "/tmp";
}

}  // namespace

ScratchDir::ScratchDir(const std::filesystem::path& copy, std::span<const std::uint8_t> bytes) {
  std::error_code error;
  std::string pattern = (scratch_base() / "mirald-shot.XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) fail(pattern, errno);
  dir_ = name.data();
  copy_ = dir_ / copy.filename();
  struct stat st {};
  const mode_t mode = ::stat(copy.c_str(), &st) == 0 ? st.st_mode & 0777 : 0600;
  const int fd = ::open(copy_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int e = errno;
    std::filesystem::remove_all(dir_, error);
    fail(copy_.string(), e);
  }
  std::span<const std::uint8_t> rest = bytes;
  int e = 0;
  while (!rest.empty() && e == 0) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      e = n < 0 ? errno : EIO;
    else
      rest = rest.subspan(static_cast<std::size_t>(n));
  }
  // The copy's own permissions, so that F3 on a read-only copy fails here too.
  if (e == 0 && ::fchmod(fd, mode) != 0) e = errno;
  if (::close(fd) != 0 && e == 0) e = errno;
  if (e != 0) {
    std::filesystem::remove_all(dir_, error);
    fail(copy_.string(), e);
  }
}

ScratchDir::~ScratchDir() {
  std::error_code error;
  std::filesystem::remove_all(dir_, error);
}

}  // namespace mirald::cli
