// A private directory for one snapshot, holding only a copy of the copy:
// what the copy writes there (F2's text, F3's colours) changes nothing of
// the user's, and the directory goes when the snapshot is taken.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace mirald::cli {

class ScratchDir {
 public:
  // Makes the directory under $TMPDIR, or without it under /dev/shm or
  // /tmp, and writes
  // `bytes` into it under `copy`'s file name, with `copy`'s permissions.
  // Throws std::runtime_error saying why it cannot.
  ScratchDir(const std::filesystem::path& copy, std::span<const std::uint8_t> bytes);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  // The copy of the copy.
  const std::filesystem::path& copy() const { return copy_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path copy_;
};

}  // namespace mirald::cli
