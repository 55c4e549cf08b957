#include "machine/dos/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include "machine/dos/error.h"
#include "machine/dos/path.h"

namespace mirald {
namespace {

constexpr std::size_t max_open = 15;
constexpr std::uint16_t first_handle = 5;  // 0 to 4 are DOS's standard devices
constexpr std::size_t max_path = 128;

bool same_name(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::uint16_t error_for(int err) {
  switch (err) {
    case ENOENT:
      return dos_error::file_not_found;
    case ENOTDIR:
      return dos_error::path_not_found;
    case EMFILE:
    case ENFILE:
      return dos_error::too_many_open_files;
    default:
      return dos_error::access_denied;
  }
}

void fail(Regs& regs, std::uint16_t code) {
  regs.ax = code;
  regs.carry = true;
}

void succeed(Regs& regs, std::uint16_t ax) {
  regs.ax = ax;
  regs.carry = false;
}

// The NUL-terminated string at `offset`, or nothing when no NUL comes within
// the length DOS allows or before the end of the segment.
std::optional<std::string> string_at(std::span<const std::uint8_t> segment, std::uint16_t offset) {
  const auto rest = segment.subspan(std::min<std::size_t>(offset, segment.size()));
  const auto window = rest.first(std::min(rest.size(), max_path));
  const auto nul = std::find(window.begin(), window.end(), 0);
  if (nul == window.end()) return std::nullopt;
  return std::string(window.begin(), nul);
}

bool read_only(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// A file that the program may open: a regular file that has no other name,
// so that nothing outside the directory is reached through it.
bool plain_file(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_nlink == 1; }

bool held_open(const std::map<std::uint16_t, int>& handles, const struct stat& file) {
  return std::any_of(handles.begin(), handles.end(), [&](const auto& handle) {
    struct stat st;
    return ::fstat(handle.second, &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino;
  });
}

std::uintmax_t size_of(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
}

}  // namespace

DosFiles::DosFiles(std::filesystem::path dir, char drive, bool read_only)
    : dir_(std::move(dir)),
      drive_(drive),
      read_only_(read_only),
      dir_fd_(::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (dir_fd_ < 0) {
    throw std::system_error(errno, std::generic_category(), "cannot open " + dir_.string());
  }
}

DosFiles::~DosFiles() {
  for (const auto& [handle, fd] : handles_) ::close(fd);
  ::close(dir_fd_);
}

void DosFiles::fail_creates(bool on) { fail_creates_ = on; }

void DosFiles::fail_writes(bool on) { fail_writes_ = on; }

void DosFiles::disk_space(std::uintmax_t bytes) { free_ = bytes; }

std::size_t DosFiles::open_count() const { return handles_.size(); }

std::optional<std::string> DosFiles::existing(const std::string& name) const {
  const int fd = ::openat(dir_fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  DIR* listing = ::fdopendir(fd);
  if (!listing) {
    ::close(fd);
    return std::nullopt;
  }
  // An exact spelling wins; otherwise the first match in name order, so
  // that the choice does not depend on the order of the directory.
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string candidate = entry->d_name;
    if (!same_name(candidate, name)) continue;
    if (candidate == name) {
      found = candidate;
      break;
    }
    if (!found || candidate < *found) found = candidate;
  }
  ::closedir(listing);
  return found;
}

std::optional<std::filesystem::path> DosFiles::resolve(const std::string& dos_path) const {
  const PlainName plain = plain_dos_name(dos_path, drive_);
  if (plain.error) return std::nullopt;
  return dir_ / existing(plain.name).value_or(plain.name);
}

std::uint16_t DosFiles::add_handle(int fd) {
  std::uint16_t handle = first_handle;
  while (handles_.contains(handle)) ++handle;
  handles_.emplace(handle, fd);
  return handle;
}

void DosFiles::create(Regs& regs, const std::string& path) {
  const PlainName plain = plain_dos_name(path, drive_);
  if (plain.error) return fail(regs, plain.error);
  if (fail_creates_ || read_only_) return fail(regs, dos_error::access_denied);
  if (handles_.size() >= max_open) return fail(regs, dos_error::too_many_open_files);
  const auto found = existing(plain.name);
  if (found) {
    // Nothing but a plain file is even opened: opening a device or a FIFO
    // may act on it.
    struct stat st;
    if (::fstatat(dir_fd_, found->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return fail(regs, error_for(errno));
    }
    if (!plain_file(st) || read_only(st)) return fail(regs, dos_error::access_denied);
  }
  const std::string& name = found ? *found : plain.name;
  // Cut only once the opened file is known to be one the program may write.
  const int fd =
      ::openat(dir_fd_, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return fail(regs, error_for(errno));
  struct stat st;
  if (::fstat(fd, &st) != 0 || !plain_file(st) || read_only(st)) {
    ::close(fd);
    return fail(regs, dos_error::access_denied);
  }
  if (::ftruncate(fd, 0) != 0) {
    const int err = errno;
    ::close(fd);
    return fail(regs, error_for(err));
  }
  free_ += static_cast<std::uintmax_t>(st.st_size);
  // The read-only attribute binds later opens; this handle may still write.
  if (regs.cx & 0x01) ::fchmod(fd, st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
  succeed(regs, add_handle(fd));
}

void DosFiles::open(Regs& regs, const std::string& path) {
  static constexpr int modes[] = {O_RDONLY, O_WRONLY, O_RDWR};
  const unsigned access = regs.ax & 0x07;
  if (access > 2) return fail(regs, dos_error::invalid_access);
  const PlainName plain = plain_dos_name(path, drive_);
  if (plain.error) return fail(regs, plain.error);
  const auto found = existing(plain.name);
  if (!found) return fail(regs, dos_error::file_not_found);
  if (access != 0 && read_only_) return fail(regs, dos_error::access_denied);
  if (handles_.size() >= max_open) return fail(regs, dos_error::too_many_open_files);
  const int fd =
      ::openat(dir_fd_, found->c_str(), modes[access] | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(regs, error_for(errno));
  struct stat st;
  if (::fstat(fd, &st) != 0 || !plain_file(st) || (access != 0 && read_only(st))) {
    ::close(fd);
    return fail(regs, dos_error::access_denied);
  }
  succeed(regs, add_handle(fd));
}

void DosFiles::close(Regs& regs) {
  const auto it = handles_.find(regs.bx);
  if (it == handles_.end()) return fail(regs, dos_error::invalid_handle);
  ::close(it->second);
  handles_.erase(it);
  regs.carry = false;
}

void DosFiles::read(Regs& regs, std::span<std::uint8_t> segment) {
  const auto it = handles_.find(regs.bx);
  if (it == handles_.end()) return fail(regs, dos_error::invalid_handle);
  std::vector<std::uint8_t> data(regs.cx);
  const ssize_t n = ::read(it->second, data.data(), data.size());
  if (n < 0) return fail(regs, error_for(errno));
  // Offsets wrap inside the segment as the CPU's do.
  for (ssize_t i = 0; i < n; ++i) {
    segment[static_cast<std::uint16_t>(regs.dx + i) % segment.size()] = data[i];
  }
  succeed(regs, static_cast<std::uint16_t>(n));
}

void DosFiles::write(Regs& regs, std::span<const std::uint8_t> segment) {
  const auto it = handles_.find(regs.bx);
  if (it == handles_.end()) return fail(regs, dos_error::invalid_handle);
  const int fd = it->second;
  if (fail_writes_ || (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
    return fail(regs, dos_error::access_denied);
  }
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0) return fail(regs, error_for(errno));
  const auto pointer = static_cast<std::uintmax_t>(at);
  const std::uintmax_t size = size_of(fd);
  // The file may end, over a gap left by a seek too, only as far as the
  // free space lets it grow.
  const std::uintmax_t room = size + free_;
  if (regs.cx == 0) {
    // DOS sets the file's end at the pointer on a write of no bytes.
    if (pointer > room) return fail(regs, dos_error::disk_full);
    if (::ftruncate(fd, at) != 0) return fail(regs, error_for(errno));
    account(size, pointer);
    return succeed(regs, 0);
  }
  const std::size_t count = pointer >= room ? 0 : std::min<std::uintmax_t>(regs.cx, room - pointer);
  std::vector<std::uint8_t> data(count);
  for (std::size_t i = 0; i < count; ++i) {
    data[i] = segment[static_cast<std::uint16_t>(regs.dx + i) % segment.size()];
  }
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd, data.data() + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // A full disk is a short count, not an error, as under DOS.
    if (n < 0 && errno == ENOSPC) break;
    if (n < 0) return fail(regs, error_for(errno));
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  account(size, size_of(fd));
  succeed(regs, static_cast<std::uint16_t>(done));
}

void DosFiles::account(std::uintmax_t before, std::uintmax_t after) {
  if (after >= before) {
    free_ -= std::min(free_, after - before);
  } else {
    free_ += before - after;
  }
}

void DosFiles::remove(Regs& regs, const std::string& path) {
  const PlainName plain = plain_dos_name(path, drive_);
  if (plain.error) return fail(regs, plain.error);
  const auto found = existing(plain.name);
  if (!found) return fail(regs, dos_error::file_not_found);
  if (read_only_) return fail(regs, dos_error::access_denied);
  struct stat st;
  if (::fstatat(dir_fd_, found->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return fail(regs, error_for(errno));
  }
  // A file still open keeps its space until it is closed; as with DOS's
  // file sharing, it cannot be deleted meanwhile.
  if (!plain_file(st) || read_only(st) || held_open(handles_, st)) {
    return fail(regs, dos_error::access_denied);
  }
  if (::unlinkat(dir_fd_, found->c_str(), 0) != 0) return fail(regs, error_for(errno));
  free_ += static_cast<std::uintmax_t>(st.st_size);
  regs.carry = false;
}

void DosFiles::seek(Regs& regs) {
  static constexpr int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  const auto it = handles_.find(regs.bx);
  if (it == handles_.end()) return fail(regs, dos_error::invalid_handle);
  const unsigned origin = regs.ax & 0xFF;
  if (origin > 2) return fail(regs, dos_error::invalid_function);
  const auto offset = static_cast<std::int32_t>((std::uint32_t{regs.cx} << 16) | regs.dx);
  const off_t at = ::lseek(it->second, offset, whence[origin]);
  if (at < 0) return fail(regs, dos_error::invalid_function);
  regs.dx = static_cast<std::uint16_t>(at >> 16);
  succeed(regs, static_cast<std::uint16_t>(at));
}

void DosFiles::serve(Regs& regs, std::span<std::uint8_t> segment) {
  const std::uint8_t function = high(regs.ax);
  const auto path = [&]() { return string_at(segment, regs.dx); };
  switch (function) {
    case 0x3C:    // create a file
    case 0x3D:    // open a file
    case 0x41: {  // delete a file
      const auto name = path();
      if (!name) return fail(regs, dos_error::path_not_found);
      if (function == 0x3C) return create(regs, *name);
      if (function == 0x3D) return open(regs, *name);
      return remove(regs, *name);
    }
    case 0x3E:  // close a handle
      return close(regs);
    case 0x3F:  // read from a handle
      return read(regs, segment);
    case 0x40:  // write to a handle
      return write(regs, segment);
    case 0x42:  // move the file pointer
      return seek(regs);
    default:
      return fail(regs, dos_error::invalid_function);
  }
}

Answer DosFiles::interrupt(Regs& regs, std::span<std::uint8_t> segment) {
  serve(regs, segment);
  return Answer::done;
}

}  // namespace mirald
