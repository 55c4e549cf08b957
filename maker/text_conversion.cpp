#include "maker/text_conversion.h"

#include <algorithm>
#include <cstdio>

#include "machine/cp437.h"
#include "program/core/image_layout.h"

namespace mirald::maker {
namespace {

std::string hex_byte(std::uint8_t b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

std::string code_point(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

struct Decoded {
  char32_t c;
  std::size_t size;
};

// One UTF-8 character at `pos`, refusing what RFC 3629 refuses: stray
// continuation bytes, truncated and overlong sequences, surrogates and
// values beyond U+10FFFF.
Decoded decode_utf8(std::span<const std::uint8_t> text, std::size_t pos, TextPosition at) {
  const std::uint8_t lead = text[pos];
  if (lead < 0x80) return {lead, 1};
  std::size_t size = 0;
  char32_t c = 0;
  char32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    size = 2, c = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    size = 3, c = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    size = 4, c = lead & 0x07, min = 0x10000;
  } else {
    throw MakeError("invalid UTF-8: byte " + hex_byte(lead) + " cannot begin a character", at);
  }
  for (std::size_t i = 1; i < size; ++i) {
    if (pos + i >= text.size() || (text[pos + i] & 0xC0) != 0x80)
      throw MakeError(
          "invalid UTF-8: the character that begins with " + hex_byte(lead) + " is cut short", at);
    c = (c << 6) | (text[pos + i] & 0x3F);
  }
  if (c < min) throw MakeError("invalid UTF-8: overlong form of " + code_point(c), at);
  if (c >= 0xD800 && c <= 0xDFFF)
    throw MakeError("invalid UTF-8: " + code_point(c) + " is a surrogate", at);
  if (c > 0x10FFFF) throw MakeError("invalid UTF-8: beyond U+10FFFF", at);
  return {c, size};
}

std::uint8_t cp437_byte(char32_t c, TextPosition at) {
  if (const auto b = cp437::from_unicode(c)) return *b;
  std::string shown;
  cp437::append_utf8(shown, c);
  throw MakeError(code_point(c) + " '" + shown + "' has no code page 437 form", at);
}

void refuse_terminator(std::uint8_t b, TextPosition at) {
  if (b == image::text_end_show)
    throw MakeError("a NUL character would end the text early on the screen", at);
  if (b == image::text_end_print)
    throw MakeError("a BEL character would end the text early on the printer", at);
}

}  // namespace

CopyText copy_text(std::span<const std::uint8_t> text, TextEncoding encoding, bool keep_line_ends,
                   std::size_t room) {
  static constexpr std::uint8_t bom[] = {0xEF, 0xBB, 0xBF};
  CopyText out;
  out.bytes.reserve(text.size() + text.size() / 16);
  std::size_t pos = 0;
  if (encoding == TextEncoding::utf8 && text.size() >= 3 && std::equal(bom, bom + 3, text.begin()))
    pos = 3;
  TextPosition at{1, 1};
  while (pos < text.size()) {
    std::uint8_t b = text[pos];
    std::size_t size = 1;
    if (encoding == TextEncoding::utf8) {
      const Decoded d = decode_utf8(text, pos, at);
      b = cp437_byte(d.c, at);
      size = d.size;
    }
    refuse_terminator(b, at);
    if (b == '\n' && !keep_line_ends && (out.bytes.empty() || out.bytes.back() != '\r'))
      out.bytes += '\r';
    out.bytes += static_cast<char>(b);
    if (!out.overflow && out.bytes.size() > room) out.overflow = at;
    pos += size;
    if (b == '\n')
      at = {at.line + 1, 1};
    else
      ++at.column;
  }
  return out;
}

}  // namespace mirald::maker
