// The names of the BIOS, DOS and mouse functions by number, for messages
// about a function that a program called.
#pragma once

#include <cstdint>
#include <string_view>

namespace mirald {

// A function of one of the PC's services: INT 10h, 16h, 17h and 21h take
// it in AH, the mouse driver (INT 33h) in AX.
struct ServiceFunction {
  std::uint8_t interrupt = 0;
  std::uint16_t function = 0;
  bool operator==(const ServiceFunction&) const = default;
};

// What the function does, as its documentation names it; empty for a
// number that names none.
std::string_view service_name(ServiceFunction call);

}  // namespace mirald
