/*
 * Cuts the stored text out of a copy and turns code page 437 bytes into UTF-8 one at a time,
 * looking one byte ahead to tell a CR LF from a lone CR.
 */
#include "maker/text_extraction.h"

#include "maker/control_pictures.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace mirald::maker {

std::span<const std::uint8_t> stored_text(std::span<const std::uint8_t> copy,
                                          const CopyDescription& description) {
  // text_start must hold a value here; it is dereferenced without a test.
  return copy.subspan(*description.text_start, description.text_length);
}

std::string utf8_text(std::span<const std::uint8_t> cp437_text, bool keep_line_ends) {
  std::string out;
  out.reserve(cp437_text.size() + cp437_text.size() / 4);
  for (std::size_t i = 0; i < cp437_text.size(); ++i) {
    const std::uint8_t b = cp437_text[i];
    // The CR is skipped and its LF follows on the next pass: 41 0D 0A gives 41 0A.
    const bool line_end = b == '\r' && i + 1 < cp437_text.size() && cp437_text[i + 1] == '\n';
    if (shapes_text(b) || (line_end && keep_line_ends))
      out += static_cast<char>(b);
    else if (line_end)
      continue;
    else if (b < 0x20)
      utf8::append(out, control_picture(b));
    else
      utf8::append(out, cp437::glyph(b));
  }
  return out;
}

}  // namespace mirald::maker
