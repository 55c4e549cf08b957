// The program that every copy carries, embedded by the build: the image from
// its jump up to and including the CR LF that ends its code region.
#pragma once

#include <cstdint>
#include <span>

namespace mirald {

extern const std::span<const std::uint8_t> program_image;

namespace maker {
using mirald::program_image;
}  // namespace maker

}  // namespace mirald
