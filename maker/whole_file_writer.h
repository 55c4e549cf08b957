// Writes a file whole or not at all, so that a failure never leaves a
// partial copy behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace mirald::maker {

// Writes `bytes` to a temporary file in the directory of `path`, then renames
// it to `path`. On any failure the temporary file is removed, `path` keeps
// what it held, and MakeError says why. A path that exists and is not a
// regular file (a device, a FIFO, a directory, a symbolic link) is refused.
// A file replaced keeps its mode; a new one gets 0666 less the umask.
void write_whole_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace mirald::maker
