// Code page 437: the character set of the PC text screen and of every text
// that a copy carries.
#pragma once

#include <cstdint>
#include <optional>

namespace mirald::cp437 {

// The glyph that the PC shows for a byte (0x01-0x1F and 0x7F included).
// Byte 0 shows as a blank cell.
char32_t glyph(std::uint8_t byte);

// The byte whose glyph is `c`, for the characters that a text may hold:
// ASCII 0x00-0x7F as themselves and the glyphs of 0x80-0xFF. The glyphs of
// the control range (smileys, arrows) have no form here, since the screen
// would not show them in a text.
std::optional<std::uint8_t> from_unicode(char32_t c);

}  // namespace mirald::cp437
