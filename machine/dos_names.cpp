/*
 * Decides whether a path is a plain name on the current drive: the drive prefix is checked and cut
 * off first, then the rest must pass the length, character and device tests. A backslash is no
 * name character, so a path with a directory is refused. A refusal carries an empty name and an
 * error code.
 */
#include "machine/dos_names.h"

#include <algorithm>
#include <array>

namespace mirald {
namespace {

bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool all_name_chars(std::string_view part) {
  return std::all_of(part.begin(), part.end(), dos_name_char);
}

}  // namespace

bool dos_name_char(char c) {
  constexpr std::string_view punctuation = "!#$%&'()-@^_`{}~";
  return ascii_letter(c) || (c >= '0' && c <= '9') || punctuation.find(c) != std::string_view::npos;
}

// DOS opens these devices whatever the extension, in every directory.
bool dos_device_name(std::string_view base) {
  std::string up(base);
  std::transform(up.begin(), up.end(), up.begin(), upper);
  constexpr std::array<std::string_view, 5> plain = {"CON", "PRN", "NUL", "AUX", "CLOCK$"};
  if (std::find(plain.begin(), plain.end(), up) != plain.end()) return true;
  // The length test comes first, so up[3] exists; COM1 matches, COM0 and COM10 do not.
  return up.size() == 4 && (up.starts_with("COM") || up.starts_with("LPT")) && up[3] >= '1' &&
         up[3] <= '9';
}

PlainName plain_dos_name(std::string_view path, char drive) {
  if (path.size() >= 2 && path[1] == ':') {
    if (!ascii_letter(path[0])) return {{}, dos_error::path_not_found};
    if (upper(path[0]) != upper(drive)) return {{}, dos_error::invalid_drive};
    path.remove_prefix(2);
  }
  // The split is at the first dot: A.B.C has the extension B.C, refused because a dot is no name
  // character.
  const auto dot = path.find('.');
  const std::string_view base = path.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : path.substr(dot + 1);
  // A dot needs an extension after it: README passes, README. does not.
  const bool shape_ok = !base.empty() && base.size() <= 8 &&
                        (dot == std::string_view::npos || (!ext.empty() && ext.size() <= 3));
  if (!shape_ok || !all_name_chars(base) || !all_name_chars(ext) || dos_device_name(base)) {
    return {{}, dos_error::path_not_found};
  }
  return {std::string(path), 0};
}

}  // namespace mirald
