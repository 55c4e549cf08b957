// Texts in other encodings than UTF-8: read through iconv, and recognised
// when they are given as UTF-8 by mistake.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mirald::maker {

// `text` read in `encoding` (any name that iconv knows: latin1, cp1252,
// cp850, UTF-16 with its byte order mark, ...) and written as UTF-8. Throws
// MakeError for an encoding that iconv does not know, and, with the line
// and column, at the first bytes that are not valid in it.
std::vector<std::uint8_t> utf8_from(std::span<const std::uint8_t> text,
                                    const std::string& encoding);

// What a text that is not valid UTF-8 probably is, for the user.
struct EncodingGuess {
  std::string what;    // "is UTF-16 (it begins with a byte order mark)", "looks like Latin-1"
  std::string option;  // "--from UTF-16"
};

// UTF-16 or UTF-32 when the text begins with their byte order mark;
// Windows-1252 when it holds the bytes that Windows uses for quotes and
// dashes, Latin-1 when it holds only bytes from 0xA0 up; nothing when it
// looks like none of them, or like UTF-8 with a fault in it.
std::optional<EncodingGuess> encoding_guess(std::span<const std::uint8_t> text);

// For a text given as code page 437: why it is probably in another
// encoding, which would show as other characters, or empty. UTF-8 is told
// by its multi-byte sequences; Latin-1 and Windows-1252 by the lower-case
// accented letters between two ASCII letters, which in code page 437 are
// Greek letters and mathematical signs.
std::string cp437_doubt(std::span<const std::uint8_t> text);

}  // namespace mirald::maker
