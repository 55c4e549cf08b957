// The program's 16-bit work fields as they lie in its segment, for the
// benchmarks that place the view before calling a routine.
#pragma once

#include <cstdint>
#include <span>

#include "maker/program_image.h"
#include "program/core/image_layout.h"

namespace mirald::bench {

inline std::uint16_t word_at(std::span<const std::uint8_t> segment, std::uint16_t image_offset) {
  const std::size_t at = image::load_offset + image_offset;
  return static_cast<std::uint16_t>(segment[at] | segment[at + 1] << 8);
}

inline void set_word(std::span<std::uint8_t> segment, std::uint16_t image_offset,
                     std::uint16_t value) {
  const std::size_t at = image::load_offset + image_offset;
  segment[at] = static_cast<std::uint8_t>(value);
  segment[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Memory offset of the first byte of a copy's text: the program image ends
// with the CR LF just before it.
inline std::uint16_t text_start() {
  return static_cast<std::uint16_t>(image::load_offset + program_image.size());
}

}  // namespace mirald::bench
