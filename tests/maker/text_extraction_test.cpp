#include "maker/text_extraction.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "maker/text_conversion.h"
#include "tests/support/bytes_of.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace mirald::test {

using namespace mirald::maker;

namespace {

constexpr std::size_t unlimited = 1 << 20;

std::string utf8_of(char32_t c) {
  std::string out;
  utf8::append(out, c);
  return out;
}

// The copy's bytes for a UTF-8 text, or nothing when the maker refuses it.
std::optional<std::string> made(const std::string& text, bool keep_line_ends) {
  TextOptions o;
  o.keep_line_ends = keep_line_ends;
  try {
    return copy_text(bytes_of(text), o, unlimited).bytes;
  } catch (const MakeError&) {
    return std::nullopt;
  }
}

// Every character of code page 437: the glyph of each byte, and the four
// control characters that a text uses as such.
std::vector<std::string> every_character() {
  std::vector<std::string> all;
  for (unsigned b = 1; b <= 0xFF; ++b)
    all.push_back(utf8_of(cp437::glyph(static_cast<std::uint8_t>(b))));
  for (const char c : {'\t', '\n', '\r', '\f'}) all.emplace_back(1, c);
  return all;
}

TEST(TextRoundTrip, GivesBackEveryCodePage437CharacterThatTheMakerTakes) {
  std::size_t taken = 0;
  for (const std::string& c : every_character()) {
    const auto bytes = made(c, true);
    if (!bytes) continue;
    ++taken;
    EXPECT_EQ(utf8_text(bytes_of(*bytes), true), c) << c;
  }
  // 0x20-0xFF by their glyphs, and the four controls; the glyphs of 0x01-0x1F
  // would not show on the screen.
  EXPECT_EQ(taken, 0xE0u + 4u);
}

TEST(TextRoundTrip, HoldsForTheControlCharactersThatTheMakerTakes) {
  for (char32_t c = 0; c <= 0x9F; c = c == 0x1F ? 0x7F : c + 1) {
    const std::string text = utf8_of(c);
    if (const auto bytes = made(text, true)) {
      EXPECT_EQ(utf8_text(bytes_of(*bytes), true), text) << static_cast<unsigned>(c);
    }
  }
}

TEST(TextRoundTrip, GivesBackRandomTextsLineEndsAside) {
  std::vector<std::string> alphabet;
  for (const std::string& c : every_character())
    if (made(c, true)) alphabet.push_back(c);
  std::mt19937 random(12);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const std::size_t length = random() % 200;
    for (std::size_t i = 0; i < length; ++i) {
      // Line ends often, so that CR LF pairs and bare CRs both occur.
      const unsigned pick = random() % 10;
      text += pick == 0 ? "\n" : pick == 1 ? "\r" : alphabet[random() % alphabet.size()];
    }
    const auto kept = made(text, true);
    ASSERT_TRUE(kept) << text;
    EXPECT_EQ(utf8_text(bytes_of(*kept), true), text);

    std::string expected;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) expected += text[i];
    if (!expected.empty() && expected.back() == '\r') expected.back() = '\n';
    if (!expected.empty() && expected.back() != '\n') expected += '\n';
    EXPECT_EQ(utf8_text(bytes_of(*made(text, false)), false), expected);
  }
}

TEST(Utf8Text, ShowsControlBytesAsTheirGlyphsAndTurnsCrLfIntoLf) {
  EXPECT_EQ(utf8_text(bytes_of("\x01\x02\x07\x1B\x7F"), false), "☺☻•←⌂");
  EXPECT_EQ(utf8_text(bytes_of("a\tb\fc\rd\r\n\r\n"), false), "a\tb\fc\rd\n\n");
  EXPECT_EQ(utf8_text(bytes_of("a\r\nb\r"), true), "a\r\nb\r");
  EXPECT_EQ(utf8_text(bytes_of("\x82t\x82 \xC9\xCD\xBB \x9B"), false), "été ╔═╗ ¢");
}

}  // namespace
}  // namespace mirald::test
