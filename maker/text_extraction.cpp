#include "maker/text_extraction.h"

#include "machine/cp437.h"

namespace mirald::maker {

std::span<const std::uint8_t> stored_text(std::span<const std::uint8_t> copy,
                                          const CopyDescription& description) {
  return copy.subspan(*description.text_start, description.text_length);
}

std::string utf8_text(std::span<const std::uint8_t> cp437_text, bool keep_line_ends) {
  std::string out;
  out.reserve(cp437_text.size() + cp437_text.size() / 4);
  for (std::size_t i = 0; i < cp437_text.size(); ++i) {
    const std::uint8_t b = cp437_text[i];
    if (b == '\r' && !keep_line_ends && i + 1 < cp437_text.size() && cp437_text[i + 1] == '\n')
      continue;
    if (b == '\t' || b == '\n' || b == '\r' || b == '\f')
      out += static_cast<char>(b);
    else
      cp437::append_utf8(out, cp437::glyph(b));
  }
  return out;
}

}  // namespace mirald::maker
