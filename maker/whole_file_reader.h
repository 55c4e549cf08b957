// Reads a whole file into memory, up to a bound: no input of ours is of any
// use past its bound, and standard input may never end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace mirald::maker {

// Reads at most `limit` + 1 bytes of a regular file, without waiting on
// anything else. Throws std::runtime_error "cannot read PATH: REASON", the
// reason being "not a regular file" for a FIFO, a device or a directory and
// "larger than LIMIT bytes, WHAT" past the bound.
std::vector<std::uint8_t> read_whole_file(const std::filesystem::path& path, std::size_t limit,
                                          const char* what);

// The same for standard input, named so in the message.
std::vector<std::uint8_t> read_standard_input(std::size_t limit, const char* what);

}  // namespace mirald::maker
