// The only DOS paths that reach the host: a NUL-terminated string of the
// length DOS allows, then an optional drive that must be the current one,
// then one plain 8.3 name that is not a device. Every file service takes
// its path through here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mirald {

// The NUL-terminated string at `offset` of a segment, or nothing when no
// NUL comes within the length DOS allows or before the end of the segment.
std::optional<std::string> dos_path_at(std::span<const std::uint8_t> segment, std::uint16_t offset);

struct PlainName {
  std::string name;         // the 8.3 name as the program spelt it
  std::uint16_t error = 0;  // the DOS error code when the path is refused
};

PlainName plain_dos_name(std::string_view path, char drive);

}  // namespace mirald
