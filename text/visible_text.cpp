#include "text/visible_text.h"

#include <cstdint>
#include <cstdio>
#include <span>

#include "text/utf8.h"

namespace mirald {

std::string code_point(char32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
  return buf;
}

bool shown_by_code_point(char32_t c) {
  const auto in = [c](char32_t first, char32_t last) { return c >= first && c <= last; };
  // Controls; then what changes the order of the line; then what shows no
  // glyph at all, so that a name can hide a letter or a tag in a message.
  return c < 0x20 || in(0x7F, 0x9F) || c == 0x061C || in(0x2028, 0x202E) || in(0x2066, 0x2069) ||
         c == 0x00AD || in(0x200B, 0x200F) || in(0x2060, 0x2064) || c == 0xFEFF ||
         in(0xFFF9, 0xFFFB) || in(0xE0000, 0xE007F);
}

std::string visible_char(char32_t c) {
  if (shown_by_code_point(c)) return code_point(c);
  std::string out;
  utf8::append(out, c);
  return out;
}

std::string visible_text(std::string_view text) {
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const utf8::Decoded d = utf8::decode(bytes, pos);
    if (d.fault == utf8::Fault::none) {
      if (shown_by_code_point(d.c))
        out += code_point(d.c);
      else
        out.append(text.substr(pos, d.size));
      pos += d.size;
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", bytes[pos]);
      out += buf;
      ++pos;
    }
  }
  return out;
}

}  // namespace mirald
