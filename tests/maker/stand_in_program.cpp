/*
 * Builds a small program image in memory for the maker and reader tests: zeroed tables with the
 * stored settings, then a code region of one repeated byte. A different size or fill gives a
 * different build with the same layout.
 */
#include "stand_in_program.h"

#include <algorithm>
#include <string_view>

#include "program/core/image_layout.h"

namespace mirald::test {
namespace {

void put_word(std::vector<std::uint8_t>& image, std::size_t offset, std::uint16_t value) {
  image[offset] = static_cast<std::uint8_t>(value);
  image[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Writes no NUL after the text, so the bytes behind it must already be zero.
void put_text(std::vector<std::uint8_t>& image, std::size_t offset, std::string_view text) {
  std::ranges::copy(text, image.begin() + static_cast<long>(offset));
}

}  // namespace

std::vector<std::uint8_t> stand_in_program(std::size_t code_size, std::uint8_t fill) {
  std::vector<std::uint8_t> image(image::code + code_size, fill);
  // Clears everything before the code, which gives the path fields their NUL filler.
  std::fill(image.begin(), image.begin() + image::code, 0);
  image[image::jump] = 0xE9;
  // A near jump counts from the end of its three bytes, so code + 8 - 3 lands on code + 8.
  put_word(image, image::jump + 1, image::code + 8 - 3);
  constexpr std::uint8_t colours[] = {0x0F, 0x4E, 0, 15, 0x40, 14, 0x6B, 0xCE, 0, 66};
  std::ranges::copy(colours, image.begin() + image::text_attr);
  put_text(image, image::text_path, " :QUILO.EXE");
  put_text(image, image::program_path, " :QUILO.COM");
  put_word(image, image::video_segment, 0xB000);
  image[image::mouse_present] = 1;
  put_text(image, image::bottom_bar_text, " ESC=Sortie F1=Aide ");
  image[image::scan_key_count] = image::scan_key_entries;
  // Every handler names a routine of the code region by its memory offset.
  for (std::size_t i = 0; i < image::ascii_key_entries; ++i)
    put_word(image, image::ascii_handlers + 2 * i,
             static_cast<std::uint16_t>(image::load_offset + image::code + 16 + i));
  for (std::size_t i = 0; i < image::scan_key_entries; ++i)
    put_word(image, image::scan_handlers + 2 * i,
             static_cast<std::uint16_t>(image::load_offset + image::code + 48 + i));
  // Written last, over the fill. The reader's search depends on this CR LF before the text.
  image[image.size() - 2] = '\r';
  image[image.size() - 1] = '\n';
  return image;
}

}  // namespace mirald::test
