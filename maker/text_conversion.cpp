#include "maker/text_conversion.h"

#include <algorithm>
#include <cstdio>

#include "machine/cp437.h"
#include "machine/utf8.h"
#include "machine/visible_text.h"
#include "program/core/image_layout.h"

namespace mirald::maker {
namespace {

std::string hex_byte(std::uint8_t b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

// One UTF-8 character at `pos`; throws MakeError at a fault.
utf8::Decoded decode_utf8(std::span<const std::uint8_t> text, std::size_t pos, TextPosition at) {
  const utf8::Decoded d = utf8::decode(text, pos);
  switch (d.fault) {
    case utf8::Fault::none:
      return d;
    case utf8::Fault::bad_lead:
      throw MakeError("invalid UTF-8: byte " + hex_byte(text[pos]) + " cannot begin a character",
                      at);
    case utf8::Fault::cut_short:
      throw MakeError(
          "invalid UTF-8: the character that begins with " + hex_byte(text[pos]) + " is cut short",
          at);
    case utf8::Fault::overlong:
      throw MakeError("invalid UTF-8: overlong form of " + code_point(d.c), at);
    case utf8::Fault::surrogate:
      throw MakeError("invalid UTF-8: " + code_point(d.c) + " is a surrogate", at);
    case utf8::Fault::beyond_unicode:
      break;
  }
  throw MakeError("invalid UTF-8: beyond U+10FFFF", at);
}

std::uint8_t cp437_byte(char32_t c, TextPosition at) {
  if (const auto b = cp437::from_unicode(c)) return *b;
  throw MakeError(code_point(c) + " '" + visible_char(c) + "' has no code page 437 form", at);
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
      const utf8::Decoded d = decode_utf8(text, pos, at);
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
