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

// What a file takes on the disk: its size in whole blocks, or the blocks
// the host gave it when they are more, and one block for its entry, so
// that neither many small files nor sparse ones escape the bound.
std::uintmax_t footprint(const struct stat& st) {
  constexpr std::uintmax_t block = DosFiles::block;
  const auto size = static_cast<std::uintmax_t>(st.st_size);
  const std::uintmax_t by_size = (size + block - 1) / block * block;
  return std::max(by_size, static_cast<std::uintmax_t>(st.st_blocks) * 512) + block;
}

struct stat stat_of(int fd) {
  struct stat st {};
  ::fstat(fd, &st);
  return st;
}

// The farthest a file that takes `taken` may end when `free` more is left.
std::uintmax_t farthest_end(std::uintmax_t taken, std::uintmax_t free) {
  constexpr std::uintmax_t block = DosFiles::block;
  const std::uintmax_t room = taken + free;
  return room < block ? 0 : (room - block) / block * block;
}

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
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

void DosFiles::set_rule(FileRule rule) { rule_ = std::move(rule); }

const DiskNotes& DosFiles::notes() const { return notes_; }

bool DosFiles::made_here(const struct stat& st) const {
  return std::find(made_.begin(), made_.end(), std::pair{st.st_dev, st.st_ino}) != made_.end();
}

bool DosFiles::is_program_file(const struct stat& st) const {
  return rule_.program_file == std::pair{st.st_dev, st.st_ino};
}

std::uint16_t DosFiles::refusal(const std::string& name, Use use,
                                const std::optional<std::string>& found) {
  if (rule_.any_name) return 0;
  struct stat st {};
  const bool exists = found && ::fstatat(dir_fd_, found->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  // Where the answer would be the same without the rule (no such file, a
  // read-only one), the call goes on and nothing is noted.
  std::uint16_t error = 0;
  if (!rule_.text_name.empty() && same_name(name, rule_.text_name)) {
    // Probed, created (a file there before is kept aside first), and
    // written over or deleted only once this run made it.
    if ((use == Use::write || use == Use::remove) && exists && !made_here(st) && !read_only(st))
      error = dos_error::access_denied;
  } else if (!rule_.program_name.empty() && same_name(name, rule_.program_name)) {
    // The copy's own file, and no other of that name: never made or deleted.
    if (use == Use::create || (use == Use::remove && exists))
      error = dos_error::access_denied;
    else if (exists && !is_program_file(st))
      error = dos_error::file_not_found;
  } else {
    error = use == Use::create ? dos_error::access_denied : dos_error::file_not_found;
  }
  if (error == 0) return 0;
  auto& refused = notes_.refused;
  if (std::none_of(refused.begin(), refused.end(),
                   [&](const std::string& r) { return same_name(r, name); })) {
    if (refused.size() < DiskNotes::max_refused)
      refused.push_back(name);
    else
      ++notes_.more_refused;
  }
  return error;
}

bool DosFiles::keep_aside(int fd, const struct stat& st, const std::string& name) {
  // As cp --backup=numbered names them: one past the highest number there.
  // No 8.3 name has the form, so no program reaches the copy.
  unsigned last = 0;
  const std::string prefix = name + ".~";
  if (const int list_fd = ::openat(dir_fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      list_fd >= 0) {
    if (DIR* listing = ::fdopendir(list_fd)) {
      while (const dirent* entry = ::readdir(listing)) {
        const std::string candidate = entry->d_name;
        if (candidate.size() <= prefix.size() + 1 || !candidate.starts_with(prefix) ||
            !candidate.ends_with('~'))
          continue;
        const std::string number =
            candidate.substr(prefix.size(), candidate.size() - prefix.size() - 1);
        if (number.empty() || number.size() > 9 ||
            !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
          continue;
        last = std::max(last, static_cast<unsigned>(std::stoul(number)));
      }
      ::closedir(listing);
    } else {
      ::close(list_fd);
    }
  }
  const std::string kept = prefix + std::to_string(last + 1) + "~";
  if (footprint(st) > free_ || notes_.backups.size() >= DiskNotes::max_refused) return false;
  const int out = ::openat(dir_fd_, kept.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0666);
  if (out < 0) return false;
  std::vector<std::uint8_t> buffer(65536);
  bool whole = ::lseek(fd, 0, SEEK_SET) == 0;
  for (;;) {
    if (!whole) break;
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      whole = n == 0;
      break;
    }
    whole = write_all(out, std::span(buffer).first(static_cast<std::size_t>(n)));
  }
  whole = ::fsync(out) == 0 && whole;
  const struct stat copy = stat_of(out);
  ::close(out);
  if (!whole || copy.st_size != st.st_size) {
    ::unlinkat(dir_fd_, kept.c_str(), 0);
    return false;
  }
  account(0, footprint(copy));
  notes_.backups.push_back({name, kept});
  return ::lseek(fd, 0, SEEK_SET) == 0;
}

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

DosResult<std::uint16_t> DosFiles::create(std::string_view path, std::uint16_t attributes) {
  const PlainName plain = plain_dos_name(path, drive_);
  if (plain.error) return DosError{plain.error};
  const auto found = existing(plain.name);
  if (const auto refused = refusal(plain.name, Use::create, found)) return DosError{refused};
  if (fail_creates_ || read_only_) return DosError{dos_error::access_denied};
  if (handles_.size() >= max_open) return DosError{dos_error::too_many_open_files};
  // A new file's entry takes a block, as a full directory refuses a create.
  if (!found && free_ < block) return DosError{dos_error::access_denied};
  if (found) {
    // Nothing but a plain file is even opened: opening a device or a FIFO
    // may act on it.
    struct stat st;
    if (::fstatat(dir_fd_, found->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return DosError{error_for(errno)};
    }
    if (!plain_file(st) || read_only(st)) return DosError{dos_error::access_denied};
  }
  const std::string& name = found ? *found : plain.name;
  // Cut only once the opened file is known to be one the program may write.
  const int fd =
      ::openat(dir_fd_, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return DosError{error_for(errno)};
  struct stat st;
  if (::fstat(fd, &st) != 0 || !plain_file(st) || read_only(st)) {
    ::close(fd);
    return DosError{dos_error::access_denied};
  }
  // What the reader had under the text's name is kept before it is cut;
  // what this run wrote there is the program's own.
  const bool made = made_here(st);
  if (!found) account(0, footprint(st));
  if (!rule_.any_name && found && st.st_size > 0 && !made && !keep_aside(fd, st, *found)) {
    ::close(fd);
    return DosError{dos_error::access_denied};
  }
  const std::uintmax_t before = found ? footprint(st) : footprint(stat_of(fd));
  if (::ftruncate(fd, 0) != 0) {
    const int err = errno;
    ::close(fd);
    return DosError{error_for(err)};
  }
  account(before, footprint(stat_of(fd)));
  if (!made) made_.emplace_back(st.st_dev, st.st_ino);
  // The read-only attribute binds later opens; this handle may still write.
  if (attributes & 0x01) ::fchmod(fd, st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH));
  return add_handle(fd);
}

DosResult<std::uint16_t> DosFiles::open(std::string_view path, std::uint8_t access) {
  static constexpr int modes[] = {O_RDONLY, O_WRONLY, O_RDWR};
  if (access > 2) return DosError{dos_error::invalid_access};
  const PlainName plain = plain_dos_name(path, drive_);
  if (plain.error) return DosError{plain.error};
  const auto found = existing(plain.name);
  if (const auto refused = refusal(plain.name, access == 0 ? Use::read : Use::write, found))
    return DosError{refused};
  if (!found) return DosError{dos_error::file_not_found};
  if (access != 0 && read_only_) return DosError{dos_error::access_denied};
  if (handles_.size() >= max_open) return DosError{dos_error::too_many_open_files};
  // Opening a FIFO releases a writer waiting on it, and opening a device
  // may act on it: what the entry is is known first.
  struct stat entry;
  if (::fstatat(dir_fd_, found->c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
    return DosError{error_for(errno)};
  if (!plain_file(entry)) return DosError{dos_error::access_denied};
  const int fd =
      ::openat(dir_fd_, found->c_str(), modes[access] | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return DosError{error_for(errno)};
  struct stat st;
  // The same file as the entry looked at, in case it was replaced between.
  if (::fstat(fd, &st) != 0 || !plain_file(st) || st.st_ino != entry.st_ino ||
      st.st_dev != entry.st_dev || (access != 0 && read_only(st))) {
    ::close(fd);
    return DosError{dos_error::access_denied};
  }
  return add_handle(fd);
}

DosResult<> DosFiles::close(std::uint16_t handle) {
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return DosError{dos_error::invalid_handle};
  ::close(it->second);
  handles_.erase(it);
  return {};
}

DosResult<std::vector<std::uint8_t>> DosFiles::read(std::uint16_t handle, std::uint16_t count) {
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return DosError{dos_error::invalid_handle};
  std::vector<std::uint8_t> data(count);
  const ssize_t n = ::read(it->second, data.data(), data.size());
  if (n < 0) return DosError{error_for(errno)};
  data.resize(static_cast<std::size_t>(n));
  return data;
}

DosResult<std::uint16_t> DosFiles::write(std::uint16_t handle, std::span<const std::uint8_t> data) {
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return DosError{dos_error::invalid_handle};
  const int fd = it->second;
  if (fail_writes_ || (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
    return DosError{dos_error::access_denied};
  }
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0) return DosError{error_for(errno)};
  const auto pointer = static_cast<std::uintmax_t>(at);
  const std::uintmax_t taken = footprint(stat_of(fd));
  // The file may end, over a gap left by a seek too, only as far as the
  // free space lets it grow.
  const std::uintmax_t room = farthest_end(taken, free_);
  if (data.empty()) {
    // DOS sets the file's end at the pointer on a write of no bytes.
    if (pointer > room) return DosError{dos_error::disk_full};
    if (::ftruncate(fd, at) != 0) return DosError{error_for(errno)};
    account(taken, footprint(stat_of(fd)));
    return std::uint16_t{0};
  }
  const std::size_t count =
      pointer >= room ? 0 : std::min<std::uintmax_t>(data.size(), room - pointer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(fd, data.data() + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    // A full disk is a short count, not an error, as under DOS.
    if (n < 0 && errno == ENOSPC) break;
    if (n < 0) return DosError{error_for(errno)};
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  account(taken, footprint(stat_of(fd)));
  return static_cast<std::uint16_t>(done);
}

void DosFiles::account(std::uintmax_t before, std::uintmax_t after) {
  if (after >= before) {
    free_ -= std::min(free_, after - before);
  } else {
    free_ += before - after;
  }
}

DosResult<> DosFiles::remove(std::string_view path) {
  const PlainName plain = plain_dos_name(path, drive_);
  if (plain.error) return DosError{plain.error};
  const auto found = existing(plain.name);
  if (const auto refused = refusal(plain.name, Use::remove, found)) return DosError{refused};
  if (!found) return DosError{dos_error::file_not_found};
  if (read_only_) return DosError{dos_error::access_denied};
  struct stat st;
  if (::fstatat(dir_fd_, found->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return DosError{error_for(errno)};
  }
  // A file still open keeps its space until it is closed; as with DOS's
  // file sharing, it cannot be deleted meanwhile.
  if (!plain_file(st) || read_only(st) || held_open(handles_, st)) {
    return DosError{dos_error::access_denied};
  }
  if (::unlinkat(dir_fd_, found->c_str(), 0) != 0) return DosError{error_for(errno)};
  account(footprint(st), 0);
  return {};
}

DosResult<std::uint32_t> DosFiles::seek(std::uint16_t handle, std::uint8_t origin,
                                        std::int32_t offset) {
  static constexpr int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  const auto it = handles_.find(handle);
  if (it == handles_.end()) return DosError{dos_error::invalid_handle};
  if (origin > 2) return DosError{dos_error::invalid_function};
  const off_t at = ::lseek(it->second, offset, whence[origin]);
  if (at < 0) return DosError{dos_error::invalid_function};
  return static_cast<std::uint32_t>(at);
}

}  // namespace mirald
