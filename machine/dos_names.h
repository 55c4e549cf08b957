// The only DOS paths that reach the host: an optional drive that must be the
// current one, then one plain 8.3 name that is not a device.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirald {

// DOS error codes, returned in AX with the carry flag set.
namespace dos_error {
inline constexpr std::uint16_t invalid_function = 1;
inline constexpr std::uint16_t file_not_found = 2;
inline constexpr std::uint16_t path_not_found = 3;
inline constexpr std::uint16_t too_many_open_files = 4;
inline constexpr std::uint16_t access_denied = 5;
inline constexpr std::uint16_t invalid_handle = 6;
inline constexpr std::uint16_t invalid_access = 12;
inline constexpr std::uint16_t invalid_drive = 15;
}  // namespace dos_error

struct PlainName {
  std::string name;         // the 8.3 name as the program spelt it
  std::uint16_t error = 0;  // the DOS error code when the path is refused
};

PlainName plain_dos_name(std::string_view path, char drive);

// A character that DOS allows in a file name: letters, digits and its
// punctuation.
bool dos_name_char(char c);

// A device that DOS opens under this name part, whatever the extension.
bool dos_device_name(std::string_view base);

}  // namespace mirald
