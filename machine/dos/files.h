// DOS file handles (INT 21h 3Ch to 42h) on one host directory.
// A name reaches the host only as a plain 8.3 name inside that directory:
// no separator, no "..", no device name, no other drive. Names match
// case-insensitively; a new file takes the spelling the program gave.
// Only regular files with one name are opened: no symbolic link, no hard
// link to a file elsewhere. The files together grow by at most the disk's
// free space, as on a disk of that size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "machine/service_call.h"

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
  void fail_creates(bool on);  // 3Ch answers access denied
  void fail_writes(bool on);   // 40h answers access denied

  // From now on the files may grow by `bytes` in all beyond what they hold:
  // a write past that is short, as on a full disk.
  void disk_space(std::uintmax_t bytes);

  // The host path for a DOS path, or nothing when the name is refused.
  std::optional<std::filesystem::path> resolve(const std::string& dos_path) const;

  // `segment` is the caller's data segment (DS), for DX and the buffers.
  Answer interrupt(Regs& regs, std::span<std::uint8_t> segment);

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

  // The entry of the directory that a plain name stands for, if any.
  std::optional<std::string> existing(const std::string& name) const;
  std::uint16_t add_handle(int fd);
  void serve(Regs& regs, std::span<std::uint8_t> segment);
  void create(Regs& regs, const std::string& path);
  void open(Regs& regs, const std::string& path);
  void close(Regs& regs);
  void read(Regs& regs, std::span<std::uint8_t> segment);
  void write(Regs& regs, std::span<const std::uint8_t> segment);
  void remove(Regs& regs, const std::string& path);
  // A file's size went from `before` to `after`: the free space follows.
  void account(std::uintmax_t before, std::uintmax_t after);
  void seek(Regs& regs);
};

}  // namespace mirald
