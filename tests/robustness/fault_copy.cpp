#include "tests/robustness/fault_copy.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "maker/copy_maker.h"
#include "program/core/image_layout.h"

namespace mirald::test {

std::string numbered_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "ligne " + std::to_string(i) + "\r\n";
  return text;
}

Bytes small_copy(std::string_view text) {
  maker::CopyOptions options;
  options.program_name = "T.COM";
  options.text_name = "T.TXT";
  options.encoding = maker::TextEncoding::cp437;
  const auto bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  return maker::make_copy({bytes, text.size()}, options).bytes;
}

void set_path_name(Bytes& copy, std::uint16_t field, std::string_view name) {
  const std::size_t room = image::path_size - 2;
  std::fill_n(copy.begin() + field + 2, room, 0);
  std::copy_n(name.begin(), std::min(name.size(), room), copy.begin() + field + 2);
}

void patch_start(Bytes& copy, std::span<const std::uint8_t> code) {
  const auto displacement =
      static_cast<std::uint16_t>(copy[image::jump + 1] | copy[image::jump + 2] << 8);
  const std::size_t start = static_cast<std::uint16_t>(image::jump + 3 + displacement);
  std::copy(code.begin(), code.end(), copy.begin() + static_cast<std::ptrdiff_t>(start));
}

std::unique_ptr<Pc> start(std::span<const std::uint8_t> image, const std::filesystem::path& dir) {
  PcOptions options;
  options.dir = dir;
  return std::make_unique<Pc>(image, options);
}

std::string screen_text(const Pc& pc) {
  const Video::Screen screen = pc.video().screen();
  std::string text;
  for (int row = 0; row < Video::rows; ++row) {
    for (int column = 0; column < Video::columns; ++column)
      text += static_cast<char>(screen[(row * Video::columns + column) * 2]);
    text += '\n';
  }
  return text;
}

}  // namespace mirald::test
