/*
 * Converts between UTF-8 bytes and code points, one character per call. decode() takes the length
 * from the lead byte, gathers six bits from each continuation byte, and only then judges the
 * value. It keeps no state, so the caller advances by itself.
 */
#include "text/utf8.h"

namespace mirald::utf8 {

Decoded decode(std::span<const std::uint8_t> text, std::size_t pos) {
  const std::uint8_t lead = text[pos];
  if (lead < 0x80) return {lead, 1, Fault::none};
  std::size_t size = 0;
  char32_t c = 0;
  char32_t min = 0;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2, c = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3, c = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4, c = lead & 0x07, min = 0x10000;
  } else {
    return {lead, 1, Fault::bad_lead};
  }
  for (std::size_t i = 1; i < size; ++i) {
    if (pos + i >= text.size() || (text[pos + i] & 0xC0) != 0x80)
      return {lead, i, Fault::cut_short};
    c = (c << 6) | (text[pos + i] & 0x3F);
  }
  // E0 80 AF gives 0x2F, below the 0x800 that three bytes are for. F4 90 80 80 gives 0x110000,
  // just past the last code point.
  if (c < min) return {c, size, Fault::overlong};
  if (c >= 0xD800 && c <= 0xDFFF) return {c, size, Fault::surrogate};
  if (c > 0x10FFFF) return {c, size, Fault::beyond_unicode};
  return {c, size, Fault::none};
}

void append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace mirald::utf8
