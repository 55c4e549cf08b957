// Joins the program with a user's text into a copy: the program image with
// its settings block filled in, then the text and the tail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "maker/copy_options.h"
#include "maker/program_image.h"
#include "maker/text_conversion.h"

namespace mirald::maker {

// What became of the text comes with the first copy of a text.
struct Copy : TextNotes {
  std::vector<std::uint8_t> bytes;
  std::string program_name, text_name;  // as given, numbered for a part
  std::vector<std::string> warnings;    // about the names
  // For a part of a split text: its bytes of text, and the first and last
  // lines of the user's text that it holds.
  std::size_t text_size = 0;
  std::pair<std::size_t, std::size_t> lines = {0, 0};
};

// The most text bytes that fit in the program's 64 KB segment beside the
// PSP, the image before the text, the tail, the blank filler lines and the
// stack.
std::size_t text_room(std::span<const std::uint8_t> program = program_image);

// The most bytes of a text file whose conversion could still fit in
// text_room(): a BOM and four bytes a character in any encoding read.
std::size_t text_input_limit(std::span<const std::uint8_t> program = program_image);

// The most copies that --split makes of one text.
constexpr std::size_t max_split_copies = 20;

// Throws MakeError when a name, the colours or the text cannot go into a
// copy, the text name being the program's own among them.
Copy make_copy(std::span<const std::uint8_t> text, const CopyOptions& options,
               std::span<const std::uint8_t> program = program_image);

// `name` with `n` before its extension: "LS.COM", 2 -> "LS2.COM".
std::string numbered(const std::string& name, std::size_t n);

// The text cut at line ends into as few copies as hold it, in order, each
// named as `options` say with 1, 2, ... before the extension (one copy that
// holds it all keeps the names as they are). Their texts joined are the
// text that one copy would hold. What became of the text comes with the
// first. Throws MakeError as make_copy does, for a line longer than a copy
// holds, and for more than max_split_copies.
std::vector<Copy> make_split_copies(std::span<const std::uint8_t> text, const CopyOptions& options,
                                    std::span<const std::uint8_t> program = program_image);

}  // namespace mirald::maker
