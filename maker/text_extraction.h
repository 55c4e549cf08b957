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

// Each byte as the character that the screen shows for it (0x7F as its
// glyph, a house); TAB, LF and FF stay themselves, and CR LF becomes LF
// unless `keep_line_ends`. Any other byte below 0x20, for which the screen
// shows nothing, a lone CR among them, becomes its control picture, so
// that nothing reaches a terminal that it would act on. copy_text reads
// the result back as these very bytes: with `keep_line_ends` on both sides
// for every text, without it for a text whose line ends are all CR LF.
std::string utf8_text(std::span<const std::uint8_t> cp437_text, bool keep_line_ends);

}  // namespace mirald::maker
