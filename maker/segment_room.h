// The one 64 KB segment that a copy runs in: the PSP, the whole copy, the
// blank filler lines that text preparation writes after the text, and the
// stack at the top.
#pragma once

#include <cstddef>

#include "program/core/image_layout.h"

namespace mirald::maker {

constexpr std::size_t segment_size = 0x10000;
constexpr std::size_t psp_size = image::load_offset;
// The largest COM file that DOS loads: the segment less the PSP.
constexpr std::size_t max_copy_size = segment_size - psp_size;

// The segment bytes that a copy of `copy_size` bytes needs.
constexpr std::size_t segment_need(std::size_t copy_size) {
  return psp_size + copy_size + image::filler_room + image::stack_room;
}

}  // namespace mirald::maker
