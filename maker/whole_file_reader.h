// Reads a whole file into memory, up to a bound: a device such as /dev/zero
// never ends, and no input of ours is of any use past its bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace mirald::maker {

// Reads at most `limit` + 1 bytes. Throws std::runtime_error "cannot read
// PATH: REASON", the reason past the bound being "larger than LIMIT bytes,
// WHAT".
std::vector<std::uint8_t> read_whole_file(const std::filesystem::path& path, std::size_t limit,
                                          const char* what);

// The same for standard input, named so in the message.
std::vector<std::uint8_t> read_standard_input(std::size_t limit, const char* what);

}  // namespace mirald::maker
