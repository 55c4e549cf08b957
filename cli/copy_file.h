// Reads the file of a copy whole, refusing a file that is not one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "maker/copy_reader.h"

namespace mirald::cli {

// The message names the file and what is wrong with it: "cannot read PATH:
// REASON" as the system gives the reason, or "PATH: not a copy: WHY".
struct CopyFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::vector<std::uint8_t> load_copy(const std::filesystem::path& file);

struct SoundCopy {
  std::vector<std::uint8_t> bytes;
  maker::CopyDescription description;
};

// For the commands that use what a copy carries: as load_copy, and a copy
// with faults refused too, "PATH: not a sound copy: FAULT".
SoundCopy load_sound_copy(const std::filesystem::path& file);

}  // namespace mirald::cli
