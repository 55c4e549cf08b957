// The texts that the benchmarks show: lines of one width, ended by CR LF,
// so that every page costs the same and the figures can be set beside the
// bytes and cells that a page holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mirald::bench {

using Text = std::vector<std::uint8_t>;

// `count` lines of `width` printable characters each.
Text lines_of(std::size_t count, std::size_t width);

// Exactly `bytes` bytes of lines of `width` characters; the last line is
// shorter when the lines do not come out even.
Text text_of_size(std::size_t bytes, std::size_t width);

// The bytes that one repaint reads from the top of a page of lines of
// `width` characters: 22 whole lines, and the 23rd up to its 80th cell.
std::size_t bytes_read_per_page(std::size_t width);

}  // namespace mirald::bench
