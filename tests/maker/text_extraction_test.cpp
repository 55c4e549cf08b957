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

// Every byte that a sound copy's text may hold: all but NUL and BEL.
std::vector<std::uint8_t> stored_bytes() {
  std::vector<std::uint8_t> all;
  for (unsigned b = 1; b <= 0xFF; ++b)
    if (b != 0x07) all.push_back(static_cast<std::uint8_t>(b));
  return all;
}

// What the text gives to a terminal: TAB, LF and FF, and CR before LF, are
// the only controls in it; no C1 control, no DEL.
void expect_no_raw_controls(const std::string& utf8) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(utf8[i]);
    const bool line_end = b == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n';
    if (b < 0x20 || b == 0x7F) {
      EXPECT_TRUE(b == '\t' || b == '\n' || b == '\f' || line_end) << "byte " << unsigned(b);
    }
    // C1 controls in UTF-8: C2 80 to C2 9F.
    EXPECT_FALSE(b == 0xC2 && i + 1 < utf8.size() && static_cast<std::uint8_t>(utf8[i + 1]) < 0xA0);
  }
}

TEST(TextRoundTrip, EveryByteThatACopyHoldsComesBackFromItsText) {
  for (const bool keep : {true, false})
    for (const std::uint8_t b : stored_bytes()) {
      // Without keep_line_ends a copy's line ends are CR LF, and it has no bare LF.
      if (!keep && b == '\n') continue;
      const std::string stored = std::string(1, static_cast<char>(b)) + "\r\n";
      const std::string utf8 = utf8_text(bytes_of(stored), keep);
      expect_no_raw_controls(utf8);
      EXPECT_EQ(made(utf8, keep), stored) << "byte " << unsigned(b) << (keep ? " kept" : "");
    }
}

TEST(TextRoundTrip, ComesBackFromRandomTextsOfEveryByte) {
  const std::vector<std::uint8_t> alphabet = stored_bytes();
  std::mt19937 random(12);
  for (int round = 0; round < 300; ++round) {
    std::string stored;
    const std::size_t length = random() % 200;
    for (std::size_t i = 0; i < length; ++i) {
      // Line ends and CRs often, so that pairs, lone CRs and bare LFs all occur.
      const unsigned pick = random() % 10;
      stored += pick == 0 ? "\r\n" : pick == 1 ? "\r" : pick == 2 ? "\n" : "";
      stored += static_cast<char>(alphabet[random() % alphabet.size()]);
    }
    const std::string kept = utf8_text(bytes_of(stored), true);
    expect_no_raw_controls(kept);
    EXPECT_EQ(made(kept, true), stored);

    // A copy made without keep_line_ends has only CR LF line ends, the last included.
    std::string crlf;
    for (std::size_t i = 0; i < stored.size(); ++i)
      crlf += stored[i] == '\n' && (i == 0 || stored[i - 1] != '\r') ? "\r\n" : stored.substr(i, 1);
    if (!crlf.ends_with("\r\n")) crlf += "\r\n";
    const std::string plain = utf8_text(bytes_of(crlf), false);
    expect_no_raw_controls(plain);
    EXPECT_EQ(made(plain, false), crlf);
  }
}

// The other way: a text that the maker takes as it is comes back from the
// copy, line ends and lone CRs aside.
TEST(TextRoundTrip, GivesBackWhatTheMakerTookFromUtf8) {
  std::vector<std::string> alphabet;
  for (unsigned b = 0x20; b <= 0xFF; ++b) {
    std::string c;
    utf8::append(c, cp437::glyph(static_cast<std::uint8_t>(b)));
    alphabet.push_back(c);
  }
  for (const char* c : {"\t", "\f", "\xE2\x90\x81" /* ␁ */, "\xE2\x90\x9B" /* ␛ */})
    alphabet.emplace_back(c);
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const std::size_t length = random() % 200;
    for (std::size_t i = 0; i < length; ++i)
      text += random() % 10 == 0 ? "\n" : alphabet[random() % alphabet.size()];
    if (!text.ends_with("\n")) text += "\n";
    const auto bytes = made(text, false);
    ASSERT_TRUE(bytes) << text;
    EXPECT_EQ(utf8_text(bytes_of(*bytes), false), text);
  }
}

TEST(Utf8Text, WritesControlBytesAsTheirPicturesAndTurnsCrLfIntoLf) {
  EXPECT_EQ(utf8_text(bytes_of("\x01\x02\x07\x1B\x7F"), false), "␁␂␇␛⌂");
  EXPECT_EQ(utf8_text(bytes_of("a\tb\fc\rd\r\n\r\n"), false), "a\tb\fc␍d\n\n");
  EXPECT_EQ(utf8_text(bytes_of("a\r\nb\r"), true), "a\r\nb␍");
  EXPECT_EQ(utf8_text(bytes_of("\x82t\x82 \xC9\xCD\xBB \x9B"), false), "été ╔═╗ ¢");
}

}  // namespace
}  // namespace mirald::test
