#include "maker/text_conversion.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <string_view>

#include "machine/cp437.h"

namespace mirald::maker {
namespace {

constexpr std::size_t unlimited = 1 << 20;

std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string convert(std::string_view text, TextEncoding encoding = TextEncoding::utf8,
                    bool keep_line_ends = false) {
  return copy_text(bytes_of(text), encoding, keep_line_ends, unlimited).bytes;
}

// glibc's own conversion of UTF-8 to code page 437, the oracle.
std::string iconv_cp437(const std::string& utf8) {
  const iconv_t cd = iconv_open("CP437", "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string in = utf8;
  std::string out(in.size() * 2 + 4, '\0');
  char* inp = in.data();
  char* outp = out.data();
  std::size_t inleft = in.size();
  std::size_t outleft = out.size();
  EXPECT_NE(iconv(cd, &inp, &inleft, &outp, &outleft), static_cast<std::size_t>(-1));
  iconv_close(cd);
  out.resize(out.size() - outleft);
  return out;
}

TEST(Cp437Conversion, AgreesWithIconvOnEveryHighByte) {
  std::string all;
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    std::string one;
    cp437::append_utf8(one, cp437::glyph(static_cast<std::uint8_t>(b)));
    EXPECT_EQ(convert(one), iconv_cp437(one)) << "byte " << b;
    EXPECT_EQ(convert(one), std::string(1, static_cast<char>(b))) << "byte " << b;
    all += one;
  }
  EXPECT_EQ(convert(all), iconv_cp437(all));
}

TEST(Cp437Conversion, AgreesWithIconvOnFrenchText) {
  const std::string text = "Déjà vu: « où êtes-vous ? » Ça coûte 5 £ à l'été, naïf Noël.\r\n";
  EXPECT_EQ(convert(text), iconv_cp437(text));
}

TEST(Cp437Conversion, KeepsBytesAsTheyAreWhenTheTextIsCp437) {
  std::string all;
  for (unsigned b = 1; b <= 0xFF; ++b)
    if (b != 0x07 && b != '\n') all += static_cast<char>(b);
  EXPECT_EQ(convert(all, TextEncoding::cp437), all);
}

struct LineEnds {
  const char* input;
  const char* output;
};

class LineEndConversion : public testing::TestWithParam<LineEnds> {};

TEST_P(LineEndConversion, MakesEveryLfACrLf) {
  EXPECT_EQ(convert(GetParam().input), GetParam().output);
  EXPECT_EQ(convert(GetParam().input, TextEncoding::cp437), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(Lines, LineEndConversion,
                         testing::Values(LineEnds{"", ""}, LineEnds{"a", "a"},
                                         LineEnds{"a\n", "a\r\n"}, LineEnds{"\n", "\r\n"},
                                         LineEnds{"\n\n", "\r\n\r\n"},
                                         LineEnds{"a\r\nb\r\n", "a\r\nb\r\n"},
                                         LineEnds{"a\nb\r\nc\n", "a\r\nb\r\nc\r\n"},
                                         LineEnds{"a\r\rb\n", "a\r\rb\r\n"},
                                         LineEnds{"a\rb", "a\rb"}, LineEnds{"\r\n\n", "\r\n\r\n"},
                                         LineEnds{"\ta\n", "\ta\r\n"}));

TEST(LineEnds, StayBareWhenAskedTo) {
  EXPECT_EQ(convert("a\n\nb\r\n", TextEncoding::utf8, true), "a\n\nb\r\n");
  EXPECT_EQ(convert("a\n\nb\r\n", TextEncoding::cp437, true), "a\n\nb\r\n");
}

TEST(ByteOrderMark, IsDroppedAtTheStartOfUtf8Only) {
  EXPECT_EQ(convert("\xEF\xBB\xBFhi\n"), "hi\r\n");
  EXPECT_EQ(convert("\xEF\xBB\xBF"), "");
  EXPECT_EQ(convert("\xEF\xBB\xBFhi", TextEncoding::cp437), "\xEF\xBB\xBFhi");
}

TEST(ByteOrderMark, IsRefusedInsideTheText) { EXPECT_THROW(convert("hi\xEF\xBB\xBF"), MakeError); }

struct Refusal {
  const char* name;
  std::string_view input;
  TextEncoding encoding;
  TextPosition at;
  const char* message;
};

class TextRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(TextRefusal, NamesTheLineAndColumn) {
  const Refusal& r = GetParam();
  try {
    copy_text(bytes_of(r.input), r.encoding, false, unlimited);
    FAIL() << "accepted";
  } catch (const MakeError& e) {
    ASSERT_TRUE(e.position().has_value());
    EXPECT_EQ(*e.position(), r.at);
    EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
  }
}

using std::string_view_literals::operator""sv;
constexpr auto utf8 = TextEncoding::utf8;
constexpr auto cp437_text = TextEncoding::cp437;

INSTANTIATE_TEST_SUITE_P(
    Texts, TextRefusal,
    testing::Values(
        Refusal{"StrayContinuation", "ab\x80", utf8, {1, 3}, "0x80 cannot begin"},
        Refusal{"BadLead", "\n\nx\xFF", utf8, {3, 2}, "0xFF cannot begin"},
        Refusal{"C0Lead", "\xC0\xA0", utf8, {1, 1}, "0xC0 cannot begin"},
        Refusal{"Truncated", "line\n\xC3", utf8, {2, 1}, "cut short"},
        Refusal{"TruncatedByAscii", "\xE2\x94x", utf8, {1, 1}, "cut short"},
        Refusal{"Overlong3", "\xE0\x80\xAF", utf8, {1, 1}, "overlong"},
        Refusal{"Overlong4", "\xF0\x80\x80\xAF", utf8, {1, 1}, "overlong"},
        Refusal{"Surrogate", "\xED\xA0\x80", utf8, {1, 1}, "surrogate"},
        Refusal{"BeyondUnicode", "\xF4\x90\x80\x80", utf8, {1, 1}, "U+10FFFF"},
        Refusal{"ColumnCountsCharacters", "é€", utf8, {1, 2}, "U+20AC"},
        Refusal{"NoCp437Form", "ok\r\nsmile \xE2\x98\xBA", utf8, {2, 7}, "no code page 437"},
        Refusal{"ControlGlyph", "\xE2\x99\xA5", utf8, {1, 1}, "U+2665"},
        Refusal{"Emoji", "a\n\n\xF0\x9F\x98\x80", utf8, {3, 1}, "U+1F600"},
        Refusal{"Nul", "ab\nc\0d"sv, utf8, {2, 2}, "NUL"},
        Refusal{"Bel", "\x07", utf8, {1, 1}, "BEL"},
        Refusal{"NulInCp437", "x\r\n\0"sv, cp437_text, {2, 1}, "NUL"},
        Refusal{"BelInCp437", "\x82\x07", cp437_text, {1, 2}, "BEL"},
        Refusal{"AfterBom", "\xEF\xBB\xBF\x07", utf8, {1, 1}, "BEL"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextRoom, MarksTheFirstCharacterBeyondIt) {
  EXPECT_EQ(copy_text(bytes_of("abc\nde"), TextEncoding::utf8, false, 7).overflow, std::nullopt);
  EXPECT_EQ(copy_text(bytes_of("abc\ndef"), TextEncoding::utf8, false, 7).overflow,
            (TextPosition{2, 3}));
  // The LF that grows to CR LF is the one that crosses the room.
  EXPECT_EQ(copy_text(bytes_of("abc\n"), TextEncoding::utf8, false, 4).overflow,
            (TextPosition{1, 4}));
  EXPECT_EQ(copy_text(bytes_of(""), TextEncoding::utf8, false, 0).overflow, std::nullopt);
}

}  // namespace
}  // namespace mirald::maker
