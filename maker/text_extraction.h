// A copy's text given back to the user's world: the stored code page 437
// bytes as UTF-8, as the screen shows them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "maker/copy_reader.h"

namespace mirald::maker {

// The text_length bytes at text_start of a copy that read_copy found sound.
std::span<const std::uint8_t> stored_text(std::span<const std::uint8_t> copy,
                                          const CopyDescription& description);

// Each byte as the character that the screen shows for it, the glyphs of
// 0x01-0x1F and 0x7F included; TAB, LF, CR and FF, which a text uses as
// such, stay themselves. CR LF becomes LF unless `keep_line_ends`. For the
// bytes of any text that copy_text takes from UTF-8 without transliteration,
// this gives that text back, line ends aside.
std::string utf8_text(std::span<const std::uint8_t> cp437_text, bool keep_line_ends);

}  // namespace mirald::maker
