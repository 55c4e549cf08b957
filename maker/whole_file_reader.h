// Reads a whole file into memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace mirald::maker {

// Throws std::runtime_error "cannot read PATH: reason".
std::vector<std::uint8_t> read_whole_file(const std::filesystem::path& path);

}  // namespace mirald::maker
