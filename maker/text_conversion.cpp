/*
 * Turns the user's text into the code page 437 bytes of a copy, keeping for each byte the place it
 * comes from. copy_text runs the steps in order: decode a foreign encoding, convert character by
 * character, expand TABs, wrap, complete the last line, then report what is still too wide or too
 * long. Converter tries the exact byte first, then control pictures, then the nearest form, then
 * the substitute; what is left is collected and thrown in one UnconvertibleText after the whole
 * text has been read. Invalid UTF-8 ends the conversion at once.
 */
#include "maker/text_conversion.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "maker/control_pictures.h"
#include "maker/encoding_conversion.h"
#include "program/core/image_layout.h"
#include "text/cp437.h"
#include "text/transliteration.h"
#include "text/utf8.h"
#include "text/visible_text.h"

namespace mirald::maker {
namespace {

std::string hex_byte(std::uint8_t b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

// One UTF-8 character at `pos`; throws MakeError at a fault, with the
// encoding that the whole text probably is in when it is not UTF-8.
utf8::Decoded decode_utf8(std::span<const std::uint8_t> text, std::size_t pos, TextPosition at) {
  const utf8::Decoded d = utf8::decode(text, pos);
  std::string fault;
  switch (d.fault) {
    case utf8::Fault::none:
      return d;
    case utf8::Fault::bad_lead:
      fault = "byte " + hex_byte(text[pos]) + " cannot begin a character";
      break;
    case utf8::Fault::cut_short:
      fault = "the character that begins with " + hex_byte(text[pos]) + " is cut short";
      break;
    case utf8::Fault::overlong:
      fault = "overlong form of " + code_point(d.c);
      break;
    case utf8::Fault::surrogate:
      fault = code_point(d.c) + " is a surrogate";
      break;
    case utf8::Fault::beyond_unicode:
      fault = "beyond U+10FFFF";
      break;
  }
  if (const auto guess = encoding_guess(text))
    fault += "; the text " + guess->what + ": try " + guess->option;
  throw MakeError("invalid UTF-8: " + fault, at);
}

// The byte that stands for `c` in a text: TAB, LF, CR and FF as themselves,
// the characters that the screen shows (0x7F and up as their glyphs), and
// none for other control characters, which the screen would not show.
std::optional<std::uint8_t> text_byte(char32_t c) {
  if (c == '\t' || c == '\n' || c == '\r' || c == '\f') return static_cast<std::uint8_t>(c);
  if (c >= 0x20 && c < 0x7F) return static_cast<std::uint8_t>(c);
  if (c == cp437::glyph(0x7F)) return 0x7F;
  // Turns away the control characters from 0x80 to 0x9F and those below 0x20 that are not named
  // above.
  if (c < 0xA0) return std::nullopt;
  return cp437::from_unicode(c);
}

// The two bytes that end the text in the program.
bool ends_text(std::uint8_t b) { return b == image::text_end_show || b == image::text_end_print; }

Unconvertible::Why why_refused(char32_t c) {
  // A picture of a control character is judged by the byte it stands for, so the picture of an
  // ending byte gets the same reason as the byte itself.
  if (const auto b = pictured_byte(c)) c = *b;
  if (c == image::text_end_show) return Unconvertible::Why::ends_on_screen;
  if (c == image::text_end_print) return Unconvertible::Why::ends_on_printer;
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return Unconvertible::Why::control;
  return Unconvertible::Why::no_form;
}

// Counts each character in the order in which it first occurs.
template <typename Tally>
class Tallies {
 public:
  Tally& count(char32_t c, TextPosition at) {
    const auto [it, added] = index_.try_emplace(c, list_.size());
    if (added) {
      list_.emplace_back();
      list_.back().c = c;
      list_.back().first = at;
    }
    // The reference holds only until the next new character, whose entry may move the list.
    Tally& tally = list_[it->second];
    ++tally.count;
    return tally;
  }
  bool empty() const { return list_.empty(); }
  std::vector<Tally> take() { return std::move(list_); }

 private:
  std::map<char32_t, std::size_t> index_;
  std::vector<Tally> list_;
};

class Converter {
 public:
  explicit Converter(const TextOptions& options) : options_(options) {}

  void convert(std::span<const std::uint8_t> text) {
    static constexpr std::uint8_t bom[] = {0xEF, 0xBB, 0xBF};
    std::size_t pos = 0;
    // In code page 437 these three bytes are ordinary characters and stay.
    if (options_.encoding == TextEncoding::utf8 && text.size() >= 3 &&
        std::equal(bom, bom + 3, text.begin()))
      pos = 3;
    while (pos < text.size()) {
      char32_t c = text[pos];
      if (options_.encoding == TextEncoding::cp437) {
        put_raw(text[pos]);
        ++pos;
      } else {
        const utf8::Decoded d = decode_utf8(text, pos, next_at);
        c = d.c;
        put(c);
        pos += d.size;
      }
      // Set from the character read, after it has been put, so that put_byte still sees the one
      // before.
      after_cr_ = c == '\r';
      // Works for UTF-8 too, where no longer sequence ends in a byte below 0x80.
      if (text[pos - 1] == '\n')
        next_at = {next_at.line + 1, 1};
      else
        ++next_at.column;
    }
    if (!refused_.empty()) throw UnconvertibleText(refused_.take());
  }

  PlacedText placed;
  Tallies<Replacement> replaced, substituted, unseen;
  TextPosition next_at{1, 1};  // of the next character

 private:
  void put_raw(std::uint8_t b) {
    if (ends_text(b)) {
      refuse(b);
      return;
    }
    if (b < 0x20 && b != '\r' && !shapes_text(b))
      unseen.count(b, next_at).by = static_cast<char>(b);
    put_byte(b);
  }

  void put(char32_t c) {
    if (const auto b = text_byte(c)) {
      put_byte(*b);
      return;
    }
    if (const auto b = pictured_byte(c); b && !ends_text(*b)) {
      unseen.count(c, next_at).by = static_cast<char>(*b);
      put_byte(*b);
      return;
    }
    const Unconvertible::Why why = why_refused(c);
    // Control characters and ending bytes are refused whatever the options say; neither
    // transliteration nor the substitute applies to them.
    if (why != Unconvertible::Why::no_form) {
      refuse(c);
      return;
    }
    // Looked up even when transliteration is off, as a refusal passes the nearest form on.
    const std::string& nearest = transliterator().nearest(c);
    if (options_.transliterate && !nearest.empty()) {
      replaced.count(c, next_at).by = nearest;
      for (const char b : nearest) put_byte(static_cast<std::uint8_t>(b));
    } else if (options_.substitute) {
      substituted.count(c, next_at).by = static_cast<char>(*options_.substitute);
      put_byte(*options_.substitute);
    } else {
      refuse(c).nearest = nearest;
    }
  }

  Unconvertible& refuse(char32_t c) {
    Unconvertible& u = refused_.count(c, next_at);
    u.why = why_refused(c);
    return u;
  }

  // A LF gets a CR unless one came right before it in the text: a CR that
  // stands for a control picture is a lone one.
  void put_byte(std::uint8_t b) {
    // A lone LF becomes CR LF, while CR LF stays as it is.
    if (b == '\n' && !options_.keep_line_ends && !after_cr_) placed.put('\r', next_at);
    placed.put(static_cast<char>(b), next_at);
  }

  Transliterator& transliterator() {
    // Built at the first character that needs it, so a text that converts exactly never does.
    if (!transliterator_) transliterator_.emplace();
    return *transliterator_;
  }

  const TextOptions& options_;
  Tallies<Unconvertible> refused_;
  std::optional<Transliterator> transliterator_;
  bool after_cr_ = false;  // the character before is a CR
};

}  // namespace

std::uint8_t substitute_byte(std::string_view character) {
  if (character.empty()) return default_substitute;
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(character.data()), character.size());
  const utf8::Decoded d = utf8::decode(bytes, 0);
  // The character must fill the whole string: ab decodes well but has a byte left over.
  const auto b =
      d.fault == utf8::Fault::none && d.size == bytes.size() ? text_byte(d.c) : std::nullopt;
  // text_byte accepts TAB, LF, CR and FF, which show nothing as a substitute.
  if (!b || *b < 0x20)
    throw MakeError(
        "--substitute takes one character that code page 437 has and the screen "
        "shows, not '" +
        visible_text(character) + "'");
  return *b;
}

// The list must not be empty, since its first entry gives the position. The base is built before
// characters_ takes the list over.
UnconvertibleText::UnconvertibleText(std::vector<Unconvertible> characters)
    : MakeError(std::to_string(characters.size()) +
                    (characters.size() == 1 ? " character" : " different characters") +
                    " cannot go into a copy",
                characters.front().first),
      characters_(std::move(characters)) {}

CopyText copy_text(std::span<const std::uint8_t> text, const TextOptions& options,
                   std::size_t room) {
  // Outlives the block below because text goes on pointing into it.
  std::vector<std::uint8_t> decoded;
  if (!options.from.empty()) {
    decoded = utf8_from(text, options.from);
    text = decoded;
  }
  Converter converter(options);
  converter.convert(text);
  PlacedText placed = std::move(converter.placed);
  // Lines are broken where the author saw them end, so at the author's stops.
  const std::size_t stops = options.tab_stops > 0 ? options.tab_stops
                            : options.wrap        ? author_tab_stops
                                                  : 0;
  // TABs go first, since wrap_lines would count each at its fixed width.
  if (stops > 0) placed = expand_tabs(placed, stops);
  if (options.wrap) placed = wrap_lines(placed);

  CopyText out;
  const bool ends_line = placed.bytes.empty() || placed.bytes.back() == '\n';
  if (!ends_line && !options.keep_line_ends) {
    // abc gets CR LF, abc CR only the LF.
    if (placed.bytes.back() != '\r') placed.put('\r', converter.next_at);
    placed.put('\n', converter.next_at);
  }
  // The flag needs text_rows LFs before the unfinished line, so shorter texts never set it.
  out.last_line_hidden =
      !ends_line && options.keep_line_ends &&
      static_cast<std::size_t>(std::ranges::count(placed.bytes, '\n')) >= image::text_rows;
  if (options.encoding == TextEncoding::cp437) out.encoding_doubt = cp437_doubt(text);
  // Measured after expanding and wrapping, so only lines still too wide are listed.
  out.long_lines = long_lines(placed);
  out.replaced = converter.replaced.take();
  out.substituted = converter.substituted.take();
  out.unseen = converter.unseen.take();
  // With room for 100 bytes and 101 placed, from[100] is the first that does not fit. Read before
  // the move below empties from.
  if (placed.bytes.size() > room) out.overflow = placed.from[room];
  out.bytes = std::move(placed.bytes);
  out.from = std::move(placed.from);
  return out;
}

}  // namespace mirald::maker
