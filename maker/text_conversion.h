// Turns a user's text into the bytes that a copy carries: code page 437 with
// CR LF line ends, free of the two bytes that end the text in the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "maker/copy_options.h"
#include "maker/make_error.h"

namespace mirald::maker {

struct CopyText {
  std::string bytes;
  // Where the first character lies whose bytes go beyond `room`, if any.
  std::optional<TextPosition> overflow;
};

// UTF-8 input loses a leading BOM and is converted character by character;
// code page 437 input is taken byte for byte. Bare LFs become CR LF unless
// `keep_line_ends`. Throws MakeError at the first invalid UTF-8 sequence,
// character with no code page 437 form, NUL or BEL.
CopyText copy_text(std::span<const std::uint8_t> text, TextEncoding encoding, bool keep_line_ends,
                   std::size_t room);

}  // namespace mirald::maker
