/*
 * Tests copy_text, which turns the bytes of a text into the code page 437 bytes of a copy. Its
 * outcome comes back in two ways: a CopyText with the bytes and notes on replacements, long lines,
 * overflow and doubts, or an exception that can carry a line and column. Small helpers wrap
 * bytes_of and copy_text with ample room, so that a test states a text and its options and
 * compares bytes. glibc's iconv is the independent oracle for the character mapping, and parameter
 * tables run refusals, encodings, widths and guesses case by case.
 */
#include "maker/text_conversion.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/bytes_of.h"
#include "tests/support/case_name.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace mirald::test {

using namespace mirald::maker;

namespace {

using test::PrintTo;

// Room for 1,048,576 bytes, far more than the texts here need, so overflow stays out of the tests
// that are not about it.
constexpr std::size_t unlimited = 1 << 20;

TextOptions read_as(TextEncoding encoding, bool keep_line_ends = false) {
  TextOptions o;
  o.encoding = encoding;
  o.keep_line_ends = keep_line_ends;
  return o;
}

// Hands back the bytes alone. A refused text leaves as an exception, which the tests of refusals
// catch.
std::string convert(std::string_view text, const TextOptions& options = {}) {
  return copy_text(bytes_of(text), options, unlimited).bytes;
}

std::string convert(std::string_view text, TextEncoding encoding, bool keep_line_ends = false) {
  return convert(text, read_as(encoding, keep_line_ends));
}

// What the text's characters become with as-is line ends: the oracle
// comparisons below leave the added last line end out.
std::string convert_as_is(std::string_view text) { return convert(text, TextEncoding::utf8, true); }

// glibc's own conversion of UTF-8 to code page 437, the oracle.
std::string iconv_cp437(const std::string& utf8) {
  // iconv_open takes the target first and the source second.
  const iconv_t cd = iconv_open("CP437", "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string in = utf8;
  // Each character that code page 437 has takes one byte there and at least one in UTF-8, so twice
  // the input is ample. The 4 keeps the buffer from being empty for an empty text.
  std::string out(in.size() * 2 + 4, '\0');
  char* inp = in.data();
  char* outp = out.data();
  std::size_t inleft = in.size();
  std::size_t outleft = out.size();
  EXPECT_NE(iconv(cd, &inp, &inleft, &outp, &outleft), static_cast<std::size_t>(-1));
  iconv_close(cd);
  // iconv counts outleft down as it writes, so the difference is the number of bytes written.
  out.resize(out.size() - outleft);
  return out;
}

// Each high byte is turned into its glyph in UTF-8 and must come back as the same byte, by the
// oracle and by the loop's own number. The second check would catch an error that the glyph table
// shared with iconv.
TEST(Cp437Conversion, AgreesWithIconvOnEveryHighByte) {
  std::string all;
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    std::string one;
    utf8::append(one, cp437::glyph(static_cast<std::uint8_t>(b)));
    EXPECT_EQ(convert_as_is(one), iconv_cp437(one)) << "byte " << b;
    EXPECT_EQ(convert_as_is(one), std::string(1, static_cast<char>(b))) << "byte " << b;
    all += one;
  }
  EXPECT_EQ(convert_as_is(all), iconv_cp437(all));
}

TEST(Cp437Conversion, AgreesWithIconvOnFrenchText) {
  // The text ends in CR LF already, so the default line end handling changes nothing and the
  // result can be compared with iconv's.
  const std::string text = "Déjà vu: « où êtes-vous ? » Ça coûte 5 £ à l'été, naïf Noël.\r\n";
  EXPECT_EQ(convert(text), iconv_cp437(text));
}

TEST(Cp437Conversion, KeepsBytesAsTheyAreWhenTheTextIsCp437) {
  std::string all;
  // NUL and BEL are left out because they are refused even in code page 437 text. Escape and the
  // other controls stay in: the refusal of controls as such concerns decoded text.
  for (unsigned b = 1; b <= 0xFF; ++b)
    if (b != 0x07 && b != '\n') all += static_cast<char>(b);
  EXPECT_EQ(convert(all, TextEncoding::cp437, true), all);
}

struct LineEnds {
  const char* text;
  const char* output;
};

// Each case runs under both encodings. The texts are ASCII, so the expected bytes are the same.
class LineEndConversion : public testing::TestWithParam<LineEnds> {};

TEST_P(LineEndConversion, MakesEveryLfACrLfAndEndsTheLastLine) {
  EXPECT_EQ(convert(GetParam().text), GetParam().output);
  EXPECT_EQ(convert(GetParam().text, TextEncoding::cp437), GetParam().output);
}

// A CR counts as part of a line end just when an LF follows: in "a\r\rb\n" both CRs stay and the
// bare LF gains one. A text ending in a lone CR, "a\r", needs only the LF to end its last line. An
// empty text has no last line to end.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineEndConversion,
    testing::Values(LineEnds{"", ""}, LineEnds{"a", "a\r\n"}, LineEnds{"a\n", "a\r\n"},
                    LineEnds{"\n", "\r\n"}, LineEnds{"\n\n", "\r\n\r\n"},
                    LineEnds{"a\r\nb\r\n", "a\r\nb\r\n"},
                    LineEnds{"a\nb\r\nc\n", "a\r\nb\r\nc\r\n"}, LineEnds{"a\r\rb\n", "a\r\rb\r\n"},
                    LineEnds{"a\rb", "a\rb\r\n"}, LineEnds{"a\r", "a\r\n"},
                    LineEnds{"a\nb", "a\r\nb\r\n"}, LineEnds{"\r\n\n", "\r\n\r\n"},
                    LineEnds{"\ta\n", "\ta\r\n"}),
    text_name);

// Mixed line ends pass through untouched, bare LF and CR LF side by side.
TEST(LineEnds, StayBareWhenAskedTo) {
  EXPECT_EQ(convert("a\n\nb\r\n", TextEncoding::utf8, true), "a\n\nb\r\n");
  EXPECT_EQ(convert("a\n\nb\r\n", TextEncoding::cp437, true), "a\n\nb\r\n");
}

// A text that is nothing but the mark becomes an empty copy, without a line end. Read as code page
// 437, the same three bytes are ordinary characters and stay.
TEST(ByteOrderMark, IsDroppedAtTheStartOfUtf8Only) {
  EXPECT_EQ(convert("\xEF\xBB\xBFhi\n"), "hi\r\n");
  EXPECT_EQ(convert("\xEF\xBB\xBF"), "");
  EXPECT_EQ(convert("\xEF\xBB\xBFhi", TextEncoding::cp437), "\xEF\xBB\xBFhi\r\n");
}

TEST(ByteOrderMark, IsRefusedInsideTheText) { EXPECT_THROW(convert("hi\xEF\xBB\xBF"), MakeError); }

// A malformed text and the place where it is refused. Lines and columns count from 1, and message
// is a fragment that the exception's text must contain.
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
    copy_text(bytes_of(r.input), read_as(r.encoding), unlimited);
    // FAIL returns from the test body, so reaching this line cannot be mistaken for a refusal.
    FAIL() << "accepted";
  } catch (const MakeError& e) {
    ASSERT_TRUE(e.position().has_value());
    EXPECT_EQ(*e.position(), r.at);
    EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
  }
}

using std::string_view_literals::operator""sv;
// A bare utf8 in the tables below means this encoding. Before :: the name still finds the
// namespace, since lookup there skips variables.
constexpr auto utf8 = TextEncoding::utf8;
constexpr auto cp437_text = TextEncoding::cp437;

INSTANTIATE_TEST_SUITE_P(
    Texts, TextRefusal,
    testing::Values(Refusal{"StrayContinuation", "ab\x80", utf8, {1, 3}, "0x80 cannot begin"},
                    Refusal{"BadLead", "\n\nx\xFF", utf8, {3, 2}, "0xFF cannot begin"},
                    Refusal{"C0Lead", "\xC0\xA0", utf8, {1, 1}, "0xC0 cannot begin"},
                    Refusal{"Truncated", "line\n\xC3", utf8, {2, 1}, "cut short"},
                    Refusal{"TruncatedByAscii", "\xE2\x94x", utf8, {1, 1}, "cut short"},
                    Refusal{"Overlong3", "\xE0\x80\xAF", utf8, {1, 1}, "overlong"},
                    Refusal{"Overlong4", "\xF0\x80\x80\xAF", utf8, {1, 1}, "overlong"},
                    Refusal{"Surrogate", "\xED\xA0\x80", utf8, {1, 1}, "surrogate"},
                    Refusal{"BeyondUnicode", "\xF4\x90\x80\x80", utf8, {1, 1}, "U+10FFFF"},
                    Refusal{"AfterTheCharactersBefore", "é€\n\xC3", utf8, {2, 1}, "cut short"}),
    case_name);

// Room is counted in output bytes, after line ends have grown, while the mark is a position in the
// input. Too little room is reported in the result and not thrown.
TEST(TextRoom, MarksTheFirstCharacterBeyondIt) {
  const auto overflow = [](std::string_view text, std::size_t room) {
    return copy_text(bytes_of(text), {}, room).overflow;
  };
  // "abc\r\nde\r\n" is 9 bytes, an exact fit.
  EXPECT_EQ(overflow("abc\nde", 9), std::nullopt);
  // The line end added after the last line lies after its last character.
  EXPECT_EQ(overflow("abc\nde", 8), (TextPosition{2, 3}));
  EXPECT_EQ(overflow("abc\ndef", 7), (TextPosition{2, 3}));
  // The LF that grows to CR LF is the one that crosses the room.
  EXPECT_EQ(overflow("abc\n", 4), (TextPosition{1, 4}));
  EXPECT_EQ(overflow("", 0), std::nullopt);
}

using Why = Unconvertible::Why;

// A well-formed text holding one character that cannot go into a copy, with the reason and the
// place expected for it.
struct Stop {
  const char* name;
  std::string_view input;
  TextEncoding encoding;
  char32_t c;
  Why why;
  TextPosition at;
};

// Returns the characters that the exception lists, and checks on the way that the exception's own
// position is that of the first one.
std::vector<Unconvertible> refused(std::string_view text, const TextOptions& options = {}) {
  try {
    copy_text(bytes_of(text), options, unlimited);
  } catch (const UnconvertibleText& e) {
    EXPECT_EQ(e.position(), e.characters().front().first);
    return e.characters();
  }
  // FAIL cannot be used in a function that returns a value. The empty vector makes the callers'
  // size assertions stop them before they index it.
  ADD_FAILURE() << "accepted: " << text;
  return {};
}

class OneStop : public testing::TestWithParam<Stop> {};

TEST_P(OneStop, IsNamedWithWhyAndWhere) {
  const Stop& s = GetParam();
  const std::vector<Unconvertible> all = refused(s.input, read_as(s.encoding));
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].c, s.c);
  EXPECT_EQ(all[0].why, s.why);
  EXPECT_EQ(all[0].first, s.at);
  EXPECT_EQ(all[0].count, 1u);
}

// Columns count characters, not bytes: in "é€" the euro sign is at column 2 though it starts at
// byte 3. A CR LF counts as one line end, and a byte order mark takes no column, so the BEL right
// after it is at column 1. The inputs with a NUL need the sv suffix, as a plain literal would end
// there.
INSTANTIATE_TEST_SUITE_P(
    Texts, OneStop,
    testing::Values(
        Stop{"ColumnCountsCharacters", "é€", utf8, 0x20AC, Why::no_form, {1, 2}},
        Stop{"NoCp437Form", "ok\r\nsmile \xE2\x98\xBA", utf8, 0x263A, Why::no_form, {2, 7}},
        Stop{"ControlGlyph", "\xE2\x99\xA5", utf8, 0x2665, Why::no_form, {1, 1}},
        Stop{"Emoji", "a\n\n\xF0\x9F\x98\x80", utf8, 0x1F600, Why::no_form, {3, 1}},
        Stop{"RightToLeftOverride", "a\xE2\x80\xAE", utf8, 0x202E, Why::no_form, {1, 2}},
        Stop{"Escape", "\x1B[1m", utf8, 0x1B, Why::control, {1, 1}},
        Stop{"Backspace", "a\x08_", utf8, 0x08, Why::control, {1, 2}},
        Stop{"Delete", "\x7F", utf8, 0x7F, Why::control, {1, 1}},
        Stop{"C1Control", "x\xC2\x85", utf8, 0x85, Why::control, {1, 2}},
        Stop{"Nul", "ab\nc\0d"sv, utf8, 0, Why::ends_on_screen, {2, 2}},
        Stop{"Bel", "\x07", utf8, 7, Why::ends_on_printer, {1, 1}},
        Stop{"NulInCp437", "x\r\n\0"sv, cp437_text, 0, Why::ends_on_screen, {2, 1}},
        Stop{"BelInCp437", "\x82\x07", cp437_text, 7, Why::ends_on_printer, {1, 2}},
        Stop{"AfterBom", "\xEF\xBB\xBF\x07", utf8, 7, Why::ends_on_printer, {1, 1}}),
    case_name);

TEST(Unconvertible, AreAllNamedAtOnceWithCountsInTheOrderMet) {
  const std::vector<Unconvertible> all = refused("a€b€\n\xE2\x98\xBA\x1B\n\0€"sv);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].c, 0x20AC);
  EXPECT_EQ(all[0].count, 3u);
  EXPECT_EQ(all[0].first, (TextPosition{1, 2}));
  EXPECT_EQ(all[1].c, 0x263A);
  EXPECT_EQ(all[1].first, (TextPosition{2, 1}));
  EXPECT_EQ(all[2].c, 0x1B);
  EXPECT_EQ(all[2].first, (TextPosition{2, 2}));
  EXPECT_EQ(all[3].c, 0);
  EXPECT_EQ(all[3].first, (TextPosition{3, 1}));
}

// Mixes characters that code page 437 has (é, «, », Ç) with eight that it lacks. There is no line
// end, so a copy gains one.
constexpr std::string_view french = "À l’époque, l’œuvre… « Être » – Ça, ÎLE, HÔTEL.";

TEST(Unconvertible, NameEachCharacterOfAFrenchLineWithItsNearestForm) {
  struct Expected {
    char32_t c;
    std::size_t count;
    std::size_t column;
    const char* nearest;
  };
  // One row for each distinct character, in the order of first occurrence. The apostrophe stands
  // at columns 4 and 14; its row holds the count 2 and the first column.
  const Expected expected[] = {{U'À', 1, 1, "A"},    {U'’', 2, 4, "'"},  {U'œ', 1, 15, "oe"},
                               {U'…', 1, 20, "..."}, {U'Ê', 1, 24, "E"}, {U'–', 1, 31, "-"},
                               {U'Î', 1, 37, "I"},   {U'Ô', 1, 43, "O"}};
  const std::vector<Unconvertible> all = refused(french);
  ASSERT_EQ(all.size(), std::size(expected));
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].c, expected[i].c) << i;
    EXPECT_EQ(all[i].count, expected[i].count) << i;
    EXPECT_EQ(all[i].first, (TextPosition{1, expected[i].column})) << i;
    EXPECT_EQ(all[i].why, Why::no_form) << i;
    EXPECT_EQ(all[i].nearest, expected[i].nearest) << i;
  }
}

TextOptions transliterating() {
  TextOptions o;
  o.transliterate = true;
  return o;
}

// The replacements are listed like the refusals of the same line: eight distinct characters, the
// apostrophe second with both its uses. The expected text goes through iconv, so é, « and Ç are
// checked to keep their own bytes.
TEST(Transliteration, ReplacesOnlyWhatCodePage437Lacks) {
  const CopyText out = copy_text(bytes_of(french), transliterating(), unlimited);
  EXPECT_EQ(out.bytes, iconv_cp437("A l'époque, l'oeuvre... « Etre » - Ça, ILE, HOTEL.\r\n"));
  ASSERT_EQ(out.replaced.size(), 8u);
  EXPECT_EQ(out.replaced[1].c, U'’');
  EXPECT_EQ(out.replaced[1].by, "'");
  EXPECT_EQ(out.replaced[1].count, 2u);
  EXPECT_EQ(out.replaced[1].first, (TextPosition{1, 4}));
}

// A text and the characters expected in its place, all of which code page 437 must have, because
// the expectation is converted by the oracle.
struct Nearest {
  std::string_view text;
  std::string_view to;  // UTF-8
};

class NearestForm : public testing::TestWithParam<Nearest> {};

TEST_P(NearestForm, IsIconvsOwnOrTheCharacterItself) {
  EXPECT_EQ(copy_text(bytes_of(GetParam().text), transliterating(), unlimited).bytes,
            iconv_cp437(std::string(GetParam().to) + "\r\n"));
}

// Replacements may be longer than one character: four dashes give five hyphens, and € gives EUR.
// Letters with a byte of their own, such as æ and é, are left alone while œ is spelled out. The
// narrow no-break space becomes the ordinary no-break space, not a blank.
INSTANTIATE_TEST_SUITE_P(
    Characters, NearestForm,
    testing::Values(Nearest{"‘’‚", "'',"}, Nearest{"“”„", "\"\",,"}, Nearest{"…", "..."},
                    Nearest{"–—‐−", "-----"}, Nearest{"œŒæÆ", "oeOEæÆ"},
                    Nearest{"ÀÂÊÈËÎÏÔÙÛŸ", "AAEEEIIOUUY"}, Nearest{"éàçèêëîïôùûü", "éàçèêëîïôùûü"},
                    Nearest{"«»", "«»"}, Nearest{"─┼╬░", "─┼╬░"}, Nearest{"€™©", "EUR(TM)(C)"},
                    Nearest{"\xE2\x80\xAF", "\xC2\xA0"}),
    text_name);

// One character without a near form is enough to refuse the whole text, transliteration or not.
// The é is not listed, and the control keeps its own reason.
TEST(Transliteration, StillRefusesWhatHasNoNearForm) {
  const std::vector<Unconvertible> all = refused("é😀\x1B", transliterating());
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].c, 0x1F600);
  EXPECT_EQ(all[0].nearest, "");
  EXPECT_EQ(all[1].why, Why::control);
}

// Byte 7Fh is reached through the house character; a raw 7Fh in UTF-8 text is refused as a control
// in the OneStop cases.
TEST(TextByte, KeepsTheControlsThatATextUsesAndTheHouseGlyph) {
  EXPECT_EQ(convert_as_is("a\tb\fc\rd\n"), "a\tb\fc\rd\n");
  EXPECT_EQ(convert_as_is("⌂"), "\x7F");
}

// Options for a text in an encoding that iconv is to decode, given by its name.
TextOptions reading(std::string encoding, bool transliterate = false) {
  TextOptions o;
  o.from = std::move(encoding);
  o.transliterate = transliterate;
  return o;
}

// A text in a foreign encoding and the UTF-8 for what its copy must hold, with CR LF line ends and
// replacements already applied.
struct Encoded {
  const char* name;
  std::string_view input;
  const char* encoding;
  bool transliterate;
  std::string_view utf8;  // what the text says
};

class OtherEncoding : public testing::TestWithParam<Encoded> {};

TEST_P(OtherEncoding, IsReadThroughIconv) {
  const Encoded& e = GetParam();
  EXPECT_EQ(convert(e.input, reading(e.encoding, e.transliterate)),
            iconv_cp437(std::string(e.utf8)));
}

// The byte order mark picks the byte order of UTF-16 and does not reach the copy. In cp1252 the
// bytes 93h, 94h and 85h are curly quotes and an ellipsis, which need transliteration. The UTF-16
// inputs are full of NULs, hence the sv suffix.
INSTANTIATE_TEST_SUITE_P(
    Texts, OtherEncoding,
    testing::Values(
        Encoded{"Latin1", "Caf\xE9 \xE0 No\xEBl\n", "latin1", false, "Café à Noël\r\n"},
        Encoded{"Cp1252", "\x93Oui\x94 \x85 \xE9t\xE9\r\n", "cp1252", true, "\"Oui\" ... été\r\n"},
        Encoded{"Cp850", "\x82t\x82 \x90\n", "CP850", false, "été É\r\n"},
        Encoded{"Utf16WithBom", "\xFF\xFEh\0\xE9\0\n\0"sv, "UTF-16", false, "hé\r\n"},
        Encoded{"Utf16BigEndianBom", "\xFE\xFF\0h\0\xE9\0\n"sv, "UTF-16", false, "hé\r\n"}),
    case_name);

// Refusals name the decoded character, not the byte: 93h is reported as the left curly quote, at
// its place in the text.
TEST(OtherEncoding, NamesTheCharactersThatItsTextLacks) {
  const std::vector<Unconvertible> all = refused("ok\n\x93x\x94", reading("cp1252"));
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].c, U'“');
  EXPECT_EQ(all[0].first, (TextPosition{2, 1}));
  EXPECT_EQ(all[0].nearest, "\"");
}

TEST(OtherEncoding, SaysWhereItsBytesAreInvalidAndWhichNamesItDoesNotKnow) {
  try {
    convert("\xE9t\xE9\nab\x81", reading("cp1252"));
    FAIL() << "accepted";
  } catch (const MakeError& e) {
    EXPECT_EQ(e.position(), (TextPosition{2, 3}));
    EXPECT_NE(std::string(e.what()).find("byte 0x81"), std::string::npos) << e.what();
  }
  try {
    // The fault lies in the name and not in the text, so there is no position. The escape in the
    // name must come out spelled as U+001B, so that the message sends no control to a terminal.
    convert("x", reading("no-such\x1B"));
    FAIL() << "accepted";
  } catch (const MakeError& e) {
    EXPECT_EQ(e.position(), std::nullopt);
    EXPECT_EQ(std::string(e.what()), "iconv knows no encoding named 'no-suchU+001B'");
  }
}

// A text that is not UTF-8, the place of its first bad byte and the encoding that the message
// should propose.
struct Guess {
  const char* name;
  std::string_view input;
  TextPosition at;
  const char* hint;  // empty: none
};

class EightBitGuess : public testing::TestWithParam<Guess> {};

TEST_P(EightBitGuess, IsOfferedWhenTheTextIsNotUtf8) {
  try {
    convert(GetParam().input);
    FAIL() << "accepted";
  } catch (const MakeError& e) {
    const std::string message = e.what();
    EXPECT_EQ(e.position(), GetParam().at);
    // rfind with position 0 tests whether the message starts with these words.
    EXPECT_EQ(message.rfind("invalid UTF-8", 0), 0u) << message;
    if (*GetParam().hint)
      EXPECT_NE(message.find(std::string("try ") + GetParam().hint), std::string::npos) << message;
    else
      EXPECT_EQ(message.find("--from"), std::string::npos) << message;
  }
}

// Bytes 93h and 94h are controls in latin1 but quotes in cp1252, so they turn the guess to cp1252.
// No hint is given where valid UTF-8 characters precede the fault, as in "été \xFF", or where
// cp1252 has no character for the bytes, as with 81h and 90h.
INSTANTIATE_TEST_SUITE_P(
    Texts, EightBitGuess,
    testing::Values(Guess{"Latin1", "Caf\xE9\nNo\xEBl", {1, 4}, "--from latin1"},
                    Guess{"Cp1252Quotes", "ok\n\x93Oui\x94 \xE9t\xE9", {2, 1}, "--from cp1252"},
                    Guess{"Utf8WithAFault", "été \xFF", {1, 5}, ""},
                    Guess{"NeitherCp1252", "\x81\x90", {1, 1}, ""}),
    case_name);

// With 23 whole lines before it, the unended line is the 24th and gets flagged; as the 23rd it
// does not. Without keep_line_ends the last line gains its end, so the flag stays off.
TEST(LastLine, KeptWithoutLineEndIsFlaggedOnlyWhereTheProgramHidesIt) {
  const auto hidden = [](std::size_t lines, bool keep) {
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) text += "line\n";
    text += "last";
    return copy_text(bytes_of(text), read_as(TextEncoding::utf8, keep), unlimited).last_line_hidden;
  };
  EXPECT_TRUE(hidden(23, true));
  EXPECT_TRUE(hidden(40, true));
  EXPECT_FALSE(hidden(22, true));
  EXPECT_FALSE(hidden(23, false));
}

// A line and the width expected for it in screen columns.
struct Width {
  const char* name;
  std::string line;
  std::size_t columns;   // 0: fits
  bool by_tabs = false;  // it would fit with TABs at 8-column stops
};

class LineWidth : public testing::TestWithParam<Width> {};

TEST_P(LineWidth, IsMeasuredAsTheProgramShowsIt) {
  const std::string text = "first\n" + GetParam().line + "\nlast\n";
  const CopyText out = copy_text(bytes_of(text), {}, unlimited);
  if (GetParam().columns == 0) {
    EXPECT_TRUE(out.long_lines.empty());
  } else {
    ASSERT_EQ(out.long_lines.size(), 1u);
    EXPECT_EQ(out.long_lines[0].line, 2u);
    EXPECT_EQ(out.long_lines[0].columns, GetParam().columns);
    EXPECT_EQ(out.long_lines[0].by_tabs, GetParam().by_tabs);
  }
}

std::string repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Each TAB counts as four columns wherever it stands: nine times "abcdefg" and a TAB plus a last
// "abcdefg" make 9 * 11 + 7 = 106. At stops of 8 the same line ends at 9 * 8 + 7 = 79 and would
// fit, so by_tabs is set. With ten pieces and an x it would still end at 81, so by_tabs stays off.
// Trailing blanks and TABs add no width.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineWidth,
    testing::Values(Width{"Eighty", std::string(80, 'x'), 0},
                    Width{"EightyOne", std::string(81, 'x'), 81},
                    Width{"EightyAccented",
                          [] {
                            // é is two bytes in UTF-8, so this line has 160 bytes but 80 columns,
                            // and must fit.
                            std::string s;
                            for (int i = 0; i < 80; ++i) s += "é";
                            return s;
                          }(),
                          0},
                    Width{"TabTakesFour", "\t" + std::string(77, 'x'), 81},
                    Width{"TrailingBlanksHideNothing", std::string(80, 'x') + "   \t", 0},
                    Width{"TabsThenOneMore", std::string(20, '\t') + "x", 81},
                    Width{"TabsThatFitAtTheAuthorsStops", repeated("abcdefg\t", 9) + "abcdefg", 106,
                          true},
                    Width{"TooWideAtTheAuthorsStopsToo", repeated("abcdefg\t", 10) + "x", 111}),
    case_name);

// Width is taken after replacement: 78 letters and two ellipses of three dots each make 84
// columns, though the text has 80 characters.
TEST(LineWidth, CountsWhatTransliterationAdds) {
  const std::string text = std::string(78, 'x') + "……";
  const CopyText out = copy_text(bytes_of(text), transliterating(), unlimited);
  ASSERT_EQ(out.long_lines.size(), 1u);
  EXPECT_EQ(out.long_lines[0].columns, 84u);
}

TEST(TabStops, LineColumnsUpAsTheAuthorSawThem) {
  TextOptions o;
  o.tab_stops = 8;
  // A TAB reached exactly at a stop moves on to the next one: after the eight letters of
  // "abcdefgh" it gives eight blanks, so c lands at the same column as the d behind two TABs.
  EXPECT_EQ(convert("a\tb\nabcdefgh\tc\n\t\td", o),
            "a       b\r\nabcdefgh        c\r\n                d\r\n");
  o.tab_stops = 4;
  EXPECT_EQ(convert("ab\tc\td\n", o), "ab  c   d\r\n");
}

// Lines are broken where they end at the author's 8-column stops, so a line
// that fits there is left whole.
TEST(TabStops, WrapPutsTabsAtTheAuthorsStopsFirst) {
  // With wrap alone the stops are 8 apart. The first line then ends at column 79 and stays whole,
  // where four columns for each TAB would make it 106.
  TextOptions o;
  o.wrap = true;
  const std::string fits = repeated("abcdefg\t", 9) + "abcdefg";
  EXPECT_EQ(convert(fits + "\n\tx\n", o), repeated("abcdefg ", 9) + "abcdefg\r\n        x\r\n");
  // Stops that are set explicitly take the place of the 8: the TAB after "ab" gives two blanks,
  // not six.
  o.tab_stops = 4;
  EXPECT_EQ(convert("ab\tc\n", o), "ab  c\r\n");
}

// The lines of `bytes`, each without its CR LF.
std::vector<std::string> split_lines(const std::string& bytes) {
  // The bytes must end in CR LF, as copies made without keep_line_ends do, because the loop finds
  // each line by the line end after it.
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Reduces a text to its words with one blank after each, so that texts which differ just in blanks
// and line breaks compare equal.
std::string words_of(const std::string& text) {
  std::string words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words += w + ' ';
  return words;
}

TEST(Wrap, BreaksLongLinesAtBlanksKeepingIndentAndParagraphs) {
  std::string paragraph = "    ";
  // Every seventh word, from mot0 on, is followed by two blanks, so that breaks have to cope with
  // uneven gaps.
  for (int i = 0; i < 40; ++i) paragraph += "mot" + std::to_string(i) + (i % 7 ? " " : "  ");
  const std::string text = "Titre\n\n" + paragraph + "\n\nFin\n";
  TextOptions o;
  o.wrap = true;
  const std::string out = convert(text, o);
  const std::vector<std::string> lines = split_lines(out);
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[0], "Titre");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[lines.size() - 2], "");
  EXPECT_EQ(lines.back(), "Fin");
  // Skips the title and the empty line before the paragraph, and the empty line and "Fin" after
  // it. What remains are the wrapped lines, which must each repeat the indent of four and end in a
  // word.
  for (std::size_t i = 2; i + 2 < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), 80u) << lines[i];
    EXPECT_EQ(lines[i].rfind("    mot", 0), 0u) << lines[i];
    EXPECT_NE(lines[i].back(), ' ') << lines[i];
  }
  // Greedy: the first word of a line would not have fitted on the one before.
  EXPECT_GT(lines[2].size() + 1 + lines[3].substr(4).find(' '), 80u);
  // Wrapping may change blanks and line ends but must not lose, repeat or reorder a word.
  EXPECT_EQ(words_of(out), words_of(text));
  EXPECT_TRUE(copy_text(bytes_of(out), {}, unlimited).long_lines.empty());
}

// 170 letters give two full lines of 80 and a rest of 10, and the next word joins that rest. The
// double blank in the short line survives because the line is not broken.
TEST(Wrap, CutsAWordThatFitsNoLineAndLeavesShortLinesAlone) {
  TextOptions o;
  o.wrap = true;
  EXPECT_EQ(convert(std::string(170, 'x') + " y\nshort  line\n", o),
            std::string(80, 'x') + "\r\n" + std::string(80, 'x') + "\r\n" + std::string(10, 'x') +
                " y\r\nshort  line\r\n");
}

// The two words need 101 columns, so the blank between them gives way to a break, written as a
// bare LF like the text's own line ends.
TEST(Wrap, KeepsBareLineEndsWhenAskedTo) {
  TextOptions o;
  o.wrap = true;
  o.keep_line_ends = true;
  EXPECT_EQ(convert(std::string(50, 'a') + " " + std::string(50, 'b') + "\n", o),
            std::string(50, 'a') + "\n" + std::string(50, 'b') + "\n");
}

// A text read as code page 437 and a fragment of the doubt that it should raise.
struct Doubt {
  const char* name;
  std::string_view input;
  const char* says;  // empty: no doubt
};

class Cp437Doubt : public testing::TestWithParam<Doubt> {};

// Nearly any byte is valid code page 437, so a wrong encoding cannot show as an error. The copy is
// made all the same, and the suspicion comes back beside it.
TEST_P(Cp437Doubt, IsRaisedForTextsThatCodePage437WouldGarble) {
  const CopyText out =
      copy_text(bytes_of(GetParam().input), read_as(TextEncoding::cp437), unlimited);
  if (*GetParam().says)
    EXPECT_NE(out.encoding_doubt.find(GetParam().says), std::string::npos) << out.encoding_doubt;
  else
    EXPECT_EQ(out.encoding_doubt, "");
}

// High bytes alone raise no doubt: real code page 437 French, box drawing and Greek letters pass.
// Bytes that form valid UTF-8 sequences, or that spell accented words in latin1, do raise one.
INSTANTIATE_TEST_SUITE_P(
    Texts, Cp437Doubt,
    testing::Values(Doubt{"Utf8", "d\xC3\xA9j\xC3\xA0 vu\n", "reads as UTF-8"},
                    Doubt{"Latin1", "d\xE9j\xE0 vu, No\xEBl\n", "--from latin1"},
                    Doubt{"Cp437French", "d\x82j\x85 vu, No\x89l \xC9\xCD\xBB\n", ""},
                    Doubt{"Cp437Maths", "\xE0\xE1 = 5\xF8 \xE3r\xFD\n", ""},
                    Doubt{"Ascii", "plain\n", ""}),
    case_name);

}  // namespace
}  // namespace mirald::test
