// The DOS name rule: what makes a name one plain 8.3 file name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mirald {

// What keeps a name from being one plain DOS 8.3 name: 1 to 8 name
// characters, optionally a dot and 1 to 3 extension characters, all from
// the set DOS allows, with a name part that is not a device. A drive or a
// directory is a fault too.
struct DosNameFault {
  enum class Kind {
    empty,
    directory,  // a drive or directory: '/', '\\' or ':'
    too_long,   // more than 8 + 1 + 3 characters
    empty_part,
    long_part,
    more_than_one_dot,
    bad_character,
    device,
  };
  Kind kind;
  bool in_extension = false;  // for empty_part, long_part and bad_character
  char character = 0;         // for bad_character
};
inline constexpr std::size_t dos_base_size = 8;
inline constexpr std::size_t dos_extension_size = 3;

std::optional<DosNameFault> fault_in_dos_name(std::string_view name);

// A character that DOS allows in a file name: letters, digits and its
// punctuation.
bool dos_name_char(char c);

// ASCII letters in upper case, as DOS stores a name; other bytes as they are.
std::string dos_upper(std::string_view name);

// A device that DOS opens under this name part, whatever the extension.
bool dos_device_name(std::string_view base);

}  // namespace mirald
