// Reads the file of a copy whole, refusing a file that is not one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace mirald::cli {

// The message names the file and what is wrong with it: "cannot read PATH:
// REASON" as the system gives the reason, or "PATH: not a copy: WHY".
struct CopyFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::vector<std::uint8_t> load_copy(const std::filesystem::path& file);

}  // namespace mirald::cli
