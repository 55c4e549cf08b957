#include "maker/copy_maker.h"

#include <algorithm>

#include "maker/copy_tail.h"
#include "maker/dos_name.h"
#include "maker/make_error.h"
#include "maker/path_field.h"
#include "maker/segment_room.h"
#include "maker/text_conversion.h"
#include "program/core/image_layout.h"

namespace mirald::maker {
namespace {

void put_word(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put_path(std::vector<std::uint8_t>& bytes, std::size_t offset, const std::string& name) {
  std::ranges::copy(path_field(name), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

ColourBytes colours(const CopyOptions& options, std::span<const std::uint8_t> program) {
  if (options.settings && (options.text_colours || options.bar_colours))
    throw MakeError(
        "--settings gives all six colour bytes and cannot be combined with --text-colours or "
        "--bar-colours");
  if (options.settings) return *options.settings;
  ColourBytes c;
  std::copy_n(program.begin() + image::text_attr, c.size(), c.begin());
  const auto attr = [](ColourPair p) { return static_cast<std::uint8_t>(p.bg * 16 + p.fg); };
  if (const auto t = options.text_colours) {
    c[image::text_attr - image::text_attr] = attr(*t);
    c[image::text_bg - image::text_attr] = t->bg;
    c[image::text_fg - image::text_attr] = t->fg;
  }
  if (const auto b = options.bar_colours) {
    c[image::bar_attr - image::text_attr] = attr(*b);
    c[image::bar_bg - image::text_attr] = b->bg;
    c[image::bar_fg - image::text_attr] = b->fg;
  }
  return c;
}

}  // namespace

std::size_t text_room(std::span<const std::uint8_t> program) {
  const std::size_t used = segment_need(program.size() + tail_size);
  return used >= segment_size ? 0 : segment_size - used;
}

std::size_t text_input_limit(std::span<const std::uint8_t> program) {
  constexpr std::size_t bom_size = 4;
  constexpr std::size_t widest_character = 4;
  return bom_size + widest_character * text_room(program);
}

Copy make_copy(std::span<const std::uint8_t> text, const CopyOptions& options,
               std::span<const std::uint8_t> program) {
  Copy copy;
  const std::string program_name = checked_dos_name(options.program_name, "program name");
  const std::string text_name = checked_dos_name(options.text_name, "text name");
  if (text_name == program_name)
    throw MakeError("the text name " + text_name +
                    " is the copy's own name: F2 would write the text over the program");
  if (!program_name.ends_with(".COM"))
    copy.warnings.push_back("the program name " + program_name +
                            " does not end in .COM: DOS will not run the copy under it");
  if (runs_as_program(text_name))
    copy.warnings.push_back("the text name " + text_name +
                            " is that of a program: DOS may try to run the file that F2 writes");
  const ColourBytes colour_bytes = colours(options, program);

  const std::size_t room = text_room(program);
  CopyText converted = copy_text(text, options, room);
  if (converted.overflow)
    throw MakeError("the text is too long: " + std::to_string(converted.bytes.size()) +
                        " bytes once converted, and at most " + std::to_string(room) +
                        " fit in the 64 KB segment (65536 - 256 PSP - " +
                        std::to_string(program.size()) + " program - " + std::to_string(tail_size) +
                        " tail - " + std::to_string(image::filler_room) + " filler - " +
                        std::to_string(image::stack_room) +
                        " stack); this is the first character that does not fit",
                    converted.overflow);

  copy.bytes.assign(program.begin(), program.end());
  std::ranges::copy(colour_bytes, copy.bytes.begin() + image::text_attr);
  copy.bytes[image::page_length] = options.page_length;
  put_path(copy.bytes, image::text_path, text_name);
  put_path(copy.bytes, image::program_path, program_name);
  put_word(copy.bytes, image::text_length, static_cast<std::uint16_t>(converted.bytes.size()));
  if (!options.mouse) copy.bytes[image::mouse_present] = 0;

  copy.bytes.insert(copy.bytes.end(), converted.bytes.begin(), converted.bytes.end());
  copy.replaced = std::move(converted.replaced);
  copy.substituted = std::move(converted.substituted);
  copy.unseen = std::move(converted.unseen);
  copy.long_lines = std::move(converted.long_lines);
  copy.last_line_hidden = converted.last_line_hidden;
  copy.encoding_doubt = std::move(converted.encoding_doubt);
  copy.bytes.push_back(image::text_end_print);
  copy.bytes.push_back(image::text_end_show);
  copy.bytes.push_back(image::end_of_file);
  copy.bytes.insert(copy.bytes.end(), banner.begin(), banner.end());
  copy.bytes.insert(copy.bytes.end(), tail_end.begin(), tail_end.end());
  return copy;
}

}  // namespace mirald::maker
