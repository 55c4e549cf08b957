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

}  // namespace mirald
