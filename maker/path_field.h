// A path field of the settings block as the program reads it: a blank for
// the drive letter that start-up puts there, a colon, the 8.3 name and NUL
// bytes to the end of the field.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "program/core/image_layout.h"

namespace mirald::maker {

using PathBytes = std::array<std::uint8_t, image::path_size>;

// `name` is a checked DOS name (checked_dos_name), at most image::name_size long.
PathBytes path_field(std::string_view name);

}  // namespace mirald::maker
