// The bytes that follow the text in every copy.
#pragma once

#include <cstddef>
#include <string_view>

#include "program/core/image_layout.h"

namespace mirald::maker {

constexpr std::string_view banner = image::banner;

// BEL, NUL, Ctrl-Z, the banner and two CR LF pairs.
constexpr std::string_view tail_end = "\r\n\r\n";
constexpr std::size_t tail_size = image::tail_size;
static_assert(tail_size == 3 + banner.size() + tail_end.size());

}  // namespace mirald::maker
