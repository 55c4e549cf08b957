// The only DOS paths that reach the host: an optional drive that must be the
// current one, then one plain 8.3 name that is not a device.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirald {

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
