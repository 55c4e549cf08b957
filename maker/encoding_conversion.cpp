/*
 * Converts a text from a named encoding to UTF-8 through iconv, and judges from the bytes alone
 * which encoding a misread text is probably in. The conversion stops at the first bad byte and
 * works out its line and column from the UTF-8 written so far. The two guessing functions change
 * nothing and share no state: one serves texts that fail as UTF-8, the other texts given as code
 * page 437, where every byte stands for some character and only the pattern gives a mistake away.
 */
#include "maker/encoding_conversion.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "maker/make_error.h"
#include "text/utf8.h"
#include "text/visible_text.h"

namespace mirald::maker {
namespace {

// Where the next character of a text goes, given its UTF-8 so far.
TextPosition position_after(std::span<const std::uint8_t> utf8) {
  TextPosition at{1, 1};
  for (const std::uint8_t b : utf8) {
    if (b == '\n')
      at = {at.line + 1, 1};
    else if ((b & 0xC0) != 0x80)
      ++at.column;
  }
  return at;
}

}  // namespace

std::vector<std::uint8_t> utf8_from(std::span<const std::uint8_t> text,
                                    const std::string& encoding) {
  const iconv_t cd = iconv_open("UTF-8", encoding.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw MakeError("iconv knows no encoding named '" + visible_text(encoding) + "'");
  // The 16 spare bytes also keep the size above zero for an empty text, so that doubling can grow
  // it.
  std::vector<std::uint8_t> out(text.size() * 2 + 16);
  char* in = reinterpret_cast<char*>(const_cast<std::uint8_t*>(text.data()));
  std::size_t in_left = text.size();
  std::size_t done = 0;
  bool flushing = false;  // all read; what a stateful encoding still holds
  for (;;) {
    // Worked out afresh on each pass, since a resize may have moved the buffer.
    char* next = reinterpret_cast<char*>(out.data() + done);
    std::size_t out_left = out.size() - done;
    const std::size_t result = flushing ? iconv(cd, nullptr, nullptr, &next, &out_left)
                                        : iconv(cd, &in, &in_left, &next, &out_left);
    done = out.size() - out_left;
    if (result != static_cast<std::size_t>(-1)) {
      if (flushing) break;
      // With the input used up, one more round calls iconv without input; that call can also run
      // out of room and be repeated.
      flushing = in_left == 0;
      continue;
    }
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // Saved first, because iconv_close may change errno.
    const int error = errno;
    iconv_close(cd);
    // iconv stops in front of the bytes it rejects, so what is left gives their offset.
    const std::size_t offset = text.size() - in_left;
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", text[offset]);
    const TextPosition at = position_after(std::span(out.data(), done));
    if (error == EINVAL)
      throw MakeError("the text ends inside a character of " + visible_text(encoding), at);
    throw MakeError("byte " + std::string(byte) + " at offset " + std::to_string(offset) +
                        " is not " + visible_text(encoding),
                    at);
  }
  iconv_close(cd);
  out.resize(done);
  return out;
}

std::optional<EncodingGuess> encoding_guess(std::span<const std::uint8_t> text) {
  const auto begins = [&](std::initializer_list<std::uint8_t> mark) {
    return text.size() >= mark.size() && std::equal(mark.begin(), mark.end(), text.begin());
  };
  // UTF-32LE's mark begins with UTF-16LE's.
  if (begins({0xFF, 0xFE, 0, 0}) || begins({0, 0, 0xFE, 0xFF}))
    return EncodingGuess{"is UTF-32 (it begins with a byte order mark)", "--from UTF-32"};
  if (begins({0xFF, 0xFE}) || begins({0xFE, 0xFF}))
    return EncodingGuess{"is UTF-16 (it begins with a byte order mark)", "--from UTF-16"};
  bool windows_bytes = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const utf8::Decoded d = utf8::decode(text, pos);
    // A valid sequence of two bytes or more: UTF-8 with a fault, most likely.
    if (d.fault == utf8::Fault::none && d.size > 1) return std::nullopt;
    const std::uint8_t b = text[pos];
    if (b >= 0x80 && b <= 0x9F) {
      // Bytes that cp1252 leaves undefined: neither Windows nor Latin-1 text.
      if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) return std::nullopt;
      // Latin-1 has only control codes here, while 0x93, for one, is a quote in cp1252.
      windows_bytes = true;
    }
    // After a fault only one byte is skipped, so the bytes behind it are looked at too.
    pos += d.fault == utf8::Fault::none ? d.size : 1;
  }
  if (windows_bytes) return EncodingGuess{"looks like Windows-1252", "--from cp1252"};
  return EncodingGuess{"looks like Latin-1", "--from latin1"};
}

std::string cp437_doubt(std::span<const std::uint8_t> text) {
  bool multi_byte = false;
  bool valid = true;
  for (std::size_t pos = 0; pos < text.size() && valid;) {
    const utf8::Decoded d = utf8::decode(text, pos);
    valid = d.fault == utf8::Fault::none;
    multi_byte = multi_byte || d.size > 1;
    pos += d.size;
  }
  if (valid && multi_byte)
    return "it reads as UTF-8, whose accented letters code page 437 shows as other characters "
           "(leave --cp437 out)";
  const auto letter = [](std::uint8_t b) { return (b | 0x20) >= 'a' && (b | 0x20) <= 'z'; };
  // Latin-1 a with grave to i with diaeresis, n with tilde to o with
  // diaeresis, u with grave to u with diaeresis.
  const auto accented = [](std::uint8_t b) {
    return (b >= 0xE0 && b <= 0xEF) || (b >= 0xF1 && b <= 0xF6) || (b >= 0xF9 && b <= 0xFC);
  };
  // E9 in 66 E9 73 raises the doubt; before a blank or at either end of the text it does not.
  for (std::size_t i = 1; i + 1 < text.size(); ++i)
    if (accented(text[i]) && letter(text[i - 1]) && letter(text[i + 1]))
      return "it looks like Latin-1 or Windows-1252, whose \xC3\xA9 code page 437 shows as "
             "\xCE\x98 (try --from latin1 or --from cp1252 instead of --cp437)";
  return "";
}

}  // namespace mirald::maker
