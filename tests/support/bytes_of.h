// A string's bytes as the byte spans that the maker and the terminal layer read.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace mirald::test {

inline std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace mirald::test
