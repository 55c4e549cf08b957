// DOS's file handles on one host directory.
// A name reaches the host only as a plain 8.3 name inside that directory:
// no separator, no "..", no device name, no other drive. Names match
// case-insensitively; a new file takes the spelling the program gave.
// Only regular files with one name are opened: no symbolic link, no hard
// link to a file elsewhere, and nothing that is not a file is even opened.
// A rule says which names the program may reach at all (file_rule.h); the
// text file a copy writes is kept aside before its create cuts a file
// that was there before. The files together take at most the disk's free
// space in blocks, each file's entry one block, as on a disk of that size.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/dos/error.h"
#include "machine/dos/file_rule.h"

namespace mirald {

// What the files may grow by unless the user chooses otherwise.
inline constexpr std::uintmax_t default_disk_space = std::uintmax_t{32} << 20;

class DosFiles {
 public:
  // `read_only`: nothing is created, written or deleted, as on a
  // write-protected disk.
  DosFiles(std::filesystem::path dir, char drive, bool read_only = false);
  ~DosFiles();

  // Faults that tests inject.
  void fail_creates(bool on);  // create() answers access denied
  void fail_writes(bool on);   // write() answers access denied

  // The unit of the disk's space: a file takes its size rounded up to it,
  // or what the host gives it if more, and one for its entry.
  static constexpr std::uintmax_t block = 4096;

  // From now on the files may take `bytes` in all beyond what they take:
  // a write past that is short, as on a full disk.
  void disk_space(std::uintmax_t bytes);

  // From now on only the names that `rule` allows are reached; every name
  // until then.
  void set_rule(FileRule rule);
  // What the rule refused and which files were kept aside, so far.
  const DiskNotes& notes() const;

  // The host path for a DOS path, or nothing when the name is refused.
  std::optional<std::filesystem::path> resolve(const std::string& dos_path) const;

  // The services. A path is what the program passed, whose name goes
  // through plain_dos_name (machine/dos/path.h); a new handle comes back.
  // `attributes` of a new file: bit 0 read-only. `access`: 0 read, 1
  // write, 2 both.
  DosResult<std::uint16_t> create(std::string_view path, std::uint16_t attributes);
  DosResult<std::uint16_t> open(std::string_view path, std::uint8_t access);
  DosResult<> close(std::uint16_t handle);
  // At most `count` bytes from the file pointer on.
  DosResult<std::vector<std::uint8_t>> read(std::uint16_t handle, std::uint16_t count);
  // The count written, short on a full disk. No bytes: the file ends at
  // the pointer.
  DosResult<std::uint16_t> write(std::uint16_t handle, std::span<const std::uint8_t> data);
  DosResult<> remove(std::string_view path);
  // `origin`: 0 the start, 1 the pointer, 2 the end. The new pointer.
  DosResult<std::uint32_t> seek(std::uint16_t handle, std::uint8_t origin, std::int32_t offset);

  std::size_t open_count() const;

 private:
  std::filesystem::path dir_;
  char drive_;
  bool read_only_;
  int dir_fd_;  // every name is opened relative to it, never followed out
  bool fail_creates_ = false;
  bool fail_writes_ = false;
  std::uintmax_t free_ = default_disk_space;
  std::map<std::uint16_t, int> handles_;  // DOS handle -> host descriptor
  FileRule rule_ = FileRule::every_name();
  DiskNotes notes_;
  // The files that this run created or cut: what they hold is the
  // program's own, and the program may write over them and delete them.
  std::vector<std::pair<dev_t, ino_t>> made_;

  enum class Use { read, write, create, remove };
  // 0 when the rule lets the program use the entry `found` (if any) under
  // `name` so, or the DOS error it answers; a refusal is noted.
  std::uint16_t refusal(const std::string& name, Use use, const std::optional<std::string>& found);
  bool made_here(const struct stat& st) const;
  bool is_program_file(const struct stat& st) const;
  // Copies the file open on `fd`, of `st`, to "NAME.~N~" beside it; false
  // when that cannot be done whole.
  bool keep_aside(int fd, const struct stat& st, const std::string& name);

  // The entry of the directory that a plain name stands for, if any.
  std::optional<std::string> existing(const std::string& name) const;
  std::uint16_t add_handle(int fd);
  // A file's footprint went from `before` to `after`: the free space follows.
  void account(std::uintmax_t before, std::uintmax_t after);
};

}  // namespace mirald
