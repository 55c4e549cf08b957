#include "maker/text_extraction.h"

#include "text/cp437.h"
#include "text/utf8.h"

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
      utf8::append(out, cp437::glyph(b));
  }
  return out;
}

}  // namespace mirald::maker
