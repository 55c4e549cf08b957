// A program image with the real one's layout and stored settings, but a
// code region of its own size, so that the maker and the reader can be
// tested apart from the program and on a build other than the embedded one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mirald::test {

// `code_size` bytes of code from image offset 0x620, the last two CR LF.
std::vector<std::uint8_t> stand_in_program(std::size_t code_size = 0x300, std::uint8_t fill = 0x90);

}  // namespace mirald::test
