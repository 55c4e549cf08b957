// The names of characters, read from the Unicode Character Database that
// Debian's unicode-data package installs, when it is there.
#pragma once

#include <filesystem>
#include <map>
#include <span>
#include <string>

namespace mirald {

inline const std::filesystem::path unicode_data = "/usr/share/unicode/UnicodeData.txt";

// The names of those of `wanted` that `data` names ("LATIN CAPITAL LETTER A
// WITH GRAVE"; a control character by its old name, "ESCAPE"). Empty when
// the file cannot be read.
std::map<char32_t, std::string> character_names(std::span<const char32_t> wanted,
                                                const std::filesystem::path& data = unicode_data);

}  // namespace mirald
