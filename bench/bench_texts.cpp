/*
 * Builds texts as numbered filler lines ended by CR LF. lines_of repeats add_line, and
 * text_of_size takes its full lines from lines_of, then spends the leftover bytes so that the
 * total is exact. bytes_read_per_page must agree with the layout that add_line writes, width
 * characters and two ending bytes.
 */
#include "bench/bench_texts.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mirald::bench {
namespace {

constexpr std::string_view words = "Le texte se lit ligne par ligne, page par page. ";
constexpr std::size_t page_rows = 23;
constexpr std::size_t row_cells = 80;

// The line's number leads it, so that every page looks different.
void add_line(Text& text, std::size_t number, std::size_t width) {
  std::string line = std::to_string(number) + ' ';
  while (line.size() < width) line += words;
  line.resize(width);
  text.insert(text.end(), line.begin(), line.end());
  text.push_back('\r');
  text.push_back('\n');
}

}  // namespace

Text lines_of(std::size_t count, std::size_t width) {
  Text text;
  text.reserve(count * (width + 2));
  for (std::size_t i = 0; i < count; ++i) add_line(text, i + 1, width);
  return text;
}

Text text_of_size(std::size_t bytes, std::size_t width) {
  // This also keeps end() - 2 below valid: with no full line, left equals bytes and is at least 2,
  // so left is 1 only after a full line.
  if (bytes < 2) throw std::invalid_argument("a text of lines needs at least a CR LF");
  Text text = lines_of(bytes / (width + 2), width);
  const std::size_t left = bytes - text.size();
  // 100 bytes at width 30 give three lines of 32 bytes; the 4 left make a line of 2 characters and
  // its CR LF.
  if (left >= 2) add_line(text, bytes / (width + 2) + 1, left - 2);
  // One byte over: the last full line takes it.
  if (left == 1) text.insert(text.end() - 2, 'x');
  return text;
}

std::size_t bytes_read_per_page(std::size_t width) {
  const std::size_t line = width + 2;
  return (page_rows - 1) * line + (width >= row_cells ? row_cells : line);
}

}  // namespace mirald::bench
