// Joins the program with a user's text into a copy: the program image with
// its settings block filled in, then the text and the tail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "maker/copy_options.h"
#include "maker/program_image.h"
#include "maker/text_conversion.h"

namespace mirald::maker {

struct Copy {
  std::vector<std::uint8_t> bytes;
  std::vector<std::string> warnings;  // about the names
  // What became of the text on its way in (see CopyText).
  std::vector<Replacement> replaced;
  std::vector<Replacement> substituted;
  std::vector<Replacement> unseen;
  std::vector<LongLine> long_lines;
  bool last_line_hidden = false;
  std::string encoding_doubt;
};

// The most text bytes that fit in the program's 64 KB segment beside the
// PSP, the image before the text, the tail, the blank filler lines and the
// stack.
std::size_t text_room(std::span<const std::uint8_t> program = program_image);

// The most bytes of a text file whose conversion could still fit in
// text_room(): a BOM and four bytes a character in any encoding read.
std::size_t text_input_limit(std::span<const std::uint8_t> program = program_image);

// Throws MakeError when a name, the colours or the text cannot go into a
// copy, the text name being the program's own among them.
Copy make_copy(std::span<const std::uint8_t> text, const CopyOptions& options,
               std::span<const std::uint8_t> program = program_image);

}  // namespace mirald::maker
