/*
 * Turns bytes in a program's segment into a path, and the path into a bare file name or a DOS
 * error. dos_path_at comes first and checks only the length; plain_dos_name then judges the drive
 * and the name.
 */
#include "machine/dos/path.h"

#include <algorithm>

#include "machine/dos/error.h"
#include "text/dos_names.h"

namespace mirald {
namespace {

// Counts the NUL, so the longest path has 127 characters.
constexpr std::size_t max_path = 128;

}  // namespace

std::optional<std::string> dos_path_at(std::span<const std::uint8_t> segment,
                                       std::uint16_t offset) {
  // Clamped because subspan must not start past the end; such an offset leaves an empty window and
  // so no path.
  const auto rest = segment.subspan(std::min<std::size_t>(offset, segment.size()));
  const auto window = rest.first(std::min(rest.size(), max_path));
  const auto nul = std::find(window.begin(), window.end(), 0);
  if (nul == window.end()) return std::nullopt;
  return std::string(window.begin(), nul);
}

PlainName plain_dos_name(std::string_view path, char drive) {
  if (path.size() >= 2 && path[1] == ':') {
    // Both letters are raised together, so "c:" matches drive C.
    const std::string letters = dos_upper(std::string{path[0], drive});
    if (letters[0] < 'A' || letters[0] > 'Z') return {{}, dos_error::path_not_found};
    if (letters[0] != letters[1]) return {{}, dos_error::invalid_drive};
    path.remove_prefix(2);
  }
  // Checked after the drive is cut off, since the name itself may hold no colon.
  if (fault_in_dos_name(path)) return {{}, dos_error::path_not_found};
  return {std::string(path), 0};
}

}  // namespace mirald
