#include "maker/copy_maker.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "maker/copy_tail.h"
#include "maker/make_error.h"
#include "program/core/image_layout.h"
#include "stand_in_program.h"
#include "tests/support/bytes_of.h"
#include "tests/support/case_name.h"

namespace mirald::test {

using namespace mirald::maker;

namespace {

using test::PrintTo;

// Words are stored low byte first, so the bytes 00 B0 read as 0xB000. The caller must keep offset
// + 1 inside the vector.
std::uint16_t word_at(const std::vector<std::uint8_t>& b, std::size_t offset) {
  return static_cast<std::uint16_t>(b[offset] | b[offset + 1] << 8);
}

// Takes the whole field with its NUL filler, not just the name, so that a comparison also catches
// bytes left over after a short name.
std::string path_at(const std::vector<std::uint8_t>& b, std::size_t offset) {
  return {b.begin() + static_cast<long>(offset),
          b.begin() + static_cast<long>(offset) + image::path_size};
}

// Sets the two names and leaves the other options at their defaults, so a test changes only what
// it is about.
CopyOptions named(std::string program = "DOC.COM", std::string text = "DOC.TXT") {
  CopyOptions o;
  o.program_name = std::move(program);
  o.text_name = std::move(text);
  return o;
}

class MakeCopy : public testing::Test {
 protected:
  // Uses the fixture's program as it stands at the call, so a test can alter that image first and
  // then make a copy from it.
  Copy make(std::string_view text, const CopyOptions& options = named()) {
    return make_copy(bytes_of(text), options, program);
  }
  std::vector<std::uint8_t> program = test::stand_in_program();
};

TEST_F(MakeCopy, PutsTheTextAndTheTailAfterTheProgram) {
  const Copy copy = make("Bonjour\n\xC3\xA9t\xC3\xA9\n");
  // Each LF has become CR LF and each two-byte é the single byte 0x82, which makes 9 + 5 = 14
  // bytes for the two lines.
  const std::string text = "Bonjour\r\n\x82t\x82\r\n";
  // The explicit length 3 keeps the NUL, where a plain literal would end the string after BEL.
  const std::string tail = std::string("\x07\0\x1A", 3) + std::string(banner) + "\r\n\r\n";
  ASSERT_EQ(copy.bytes.size(), program.size() + text.size() + tail.size());
  EXPECT_EQ(std::string(copy.bytes.begin() + static_cast<long>(program.size()), copy.bytes.end()),
            text + tail);
  EXPECT_EQ(word_at(copy.bytes, image::text_length), text.size());
  EXPECT_TRUE(banner.starts_with("MIRALD v 2.01"));
  EXPECT_EQ(tail.size(), tail_size);
}

TEST_F(MakeCopy, KeepsEveryProgramByteOutsideTheFilledFields) {
  const Copy copy = make("x");
  for (std::size_t i = 0; i < program.size(); ++i) {
    const bool filled =
        i == image::page_length || (i >= image::text_path && i < image::text_length + 2);
    if (!filled) {
      EXPECT_EQ(copy.bytes[i], program[i]) << "offset " << i;
    }
  }
}

TEST_F(MakeCopy, WithDefaultsCarriesTheStoredSettings) {
  const Copy copy = make("");
  // Offsets 3 to 12 in order. The bar background is stored as 0x40, already shifted, whereas a bar
  // colour given as an option is written as its plain number.
  const std::vector<std::uint8_t> expected = {0x0F, 0x4E, 0, 15, 0x40, 14, 0x6B, 0xCE, 0, 66};
  EXPECT_EQ(std::vector(copy.bytes.begin() + 3, copy.bytes.begin() + 13), expected);
  EXPECT_EQ(copy.bytes[image::mouse_present], 1);
  EXPECT_EQ(word_at(copy.bytes, image::video_segment), 0xB000);
  // An empty text stays empty: no final CR LF is added, unlike for a text whose last line lacks
  // one.
  EXPECT_EQ(word_at(copy.bytes, image::text_length), 0);
  EXPECT_TRUE(copy.warnings.empty());
}

// One option and the bytes it must produce. The bytes may include neighbours that the option
// leaves alone, to show that they keep their default values.
struct FieldCase {
  const char* name;
  std::function<void(CopyOptions&)> set;
  std::size_t offset;
  std::string bytes;  // what the copy holds from `offset` on
};

class OptionField : public testing::TestWithParam<FieldCase> {
 protected:
  std::vector<std::uint8_t> program = test::stand_in_program();
};

// Each option fills its own bytes and leaves every other byte of the copy
// as a copy made with the defaults holds it.
TEST_P(OptionField, FillsItsBytesAndNoOthers) {
  const FieldCase& c = GetParam();
  CopyOptions options = named();
  c.set(options);
  const Copy plain = make_copy(bytes_of("text\n"), named(), program);
  const Copy copy = make_copy(bytes_of("text\n"), options, program);
  // The sizes must agree before the loop below, which indexes both copies with the same i.
  ASSERT_EQ(copy.bytes.size(), plain.bytes.size());
  EXPECT_EQ(std::string(copy.bytes.begin() + static_cast<long>(c.offset),
                        copy.bytes.begin() + static_cast<long>(c.offset + c.bytes.size())),
            c.bytes);
  for (std::size_t i = 0; i < copy.bytes.size(); ++i)
    if (i < c.offset || i >= c.offset + c.bytes.size()) {
      EXPECT_EQ(copy.bytes[i], plain.bytes[i]) << "offset " << i;
    }
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Options, OptionField,
    testing::Values(
        FieldCase{"TextColours",
                  [](CopyOptions& o) {
                    // A ColourPair is foreground, then background: 14 on 1 gives the attribute 1 *
                    // 16 + 14 = 0x1E at offset 3, then background 1 and foreground 14 at offsets 5
                    // and 6. The 0x4E between is the bar's attribute, unchanged.
                    o.text_colours = ColourPair{14, 1};
                  },
                  3, "\x1E\x4E\x01\x0E"s},
        FieldCase{"TextBackgroundSetsBit7",
                  [](CopyOptions& o) {
                    // A background of 8 or more reaches the top bit of the attribute: 15 * 16 + 15
                    // = 0xFF.
                    o.text_colours = ColourPair{15, 15};
                  },
                  3, "\xFF\x4E\x0F\x0F"s},
        FieldCase{"BarColours",
                  [](CopyOptions& o) {
                    // The bar's attribute is at offset 4 and its two colours are at 7 and 8. The
                    // 0x00 and 0x0F between belong to the text and stay as stored.
                    o.bar_colours = ColourPair{15, 7};
                  },
                  4, "\x7F\x00\x0F\x07\x0F"s},
        FieldCase{"BothColours",
                  [](CopyOptions& o) {
                    o.text_colours = ColourPair{0, 7};
                    o.bar_colours = ColourPair{4, 1};
                  },
                  3, "\x70\x14\x07\x00\x01\x04"s},
        FieldCase{"StoredSettings",
                  [](CopyOptions& o) { o.settings = ColourBytes{0x0F, 0x4E, 0, 15, 0x40, 14}; }, 3,
                  "\x0F\x4E\x00\x0F\x40\x0E"s},
        FieldCase{
            "OtherSettings",
            [](CopyOptions& o) { o.settings = ColourBytes{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}; }, 3,
            "\x11\x22\x33\x44\x55\x66"s},
        FieldCase{"NoMouse", [](CopyOptions& o) { o.mouse = false; }, image::mouse_present,
                  "\x00"s},
        FieldCase{"NoPageBreaks", [](CopyOptions& o) { o.page_length = 0; }, image::page_length,
                  "\x00"s},
        FieldCase{"LongPages", [](CopyOptions& o) { o.page_length = 255; }, image::page_length,
                  "\xFF"s},
        FieldCase{"TextName", [](CopyOptions& o) { o.text_name = "lisez.moi"; }, image::text_path,
                  " :LISEZ.MOI\0\0\0\0\0\0"s},
        FieldCase{"LongestTextName", [](CopyOptions& o) { o.text_name = "ABCDEFGH.IJK"; },
                  image::text_path, " :ABCDEFGH.IJK\0\0\0"s},
        FieldCase{"ShortestTextName", [](CopyOptions& o) { o.text_name = "a"; }, image::text_path,
                  " :A\0\0\0\0\0\0\0\0\0\0\0\0\0\0"s},
        FieldCase{"ProgramName", [](CopyOptions& o) { o.program_name = "guide.com"; },
                  image::program_path, " :GUIDE.COM\0\0\0\0\0\0"s},
        FieldCase{"LongestProgramName", [](CopyOptions& o) { o.program_name = "12345678.COM"; },
                  image::program_path, " :12345678.COM\0\0\0"s}),
    case_name);

TEST_F(MakeCopy, FillsBothPathFieldsWithTheirNames) {
  const Copy copy = make("", named("guide.com", "guide.txt"));
  EXPECT_EQ(path_at(copy.bytes, image::text_path), " :GUIDE.TXT\0\0\0\0\0\0"s);
  EXPECT_EQ(path_at(copy.bytes, image::program_path), " :GUIDE.COM\0\0\0\0\0\0"s);
}

TEST_F(MakeCopy, OverwritesLongerStoredNamesEntirely) {
  program = test::stand_in_program();
  // Fills the field from the first name byte to its end, 2 + 15 = 17 bytes in all, so a Z would
  // show wherever the maker failed to write NUL after the one-letter name.
  std::fill_n(program.begin() + image::text_path + 2, 15, 'Z');
  const Copy copy = make("", named("A.COM", "B"));
  EXPECT_EQ(path_at(copy.bytes, image::text_path), " :B\0\0\0\0\0\0\0\0\0\0\0\0\0\0"s);
}

TEST_F(MakeCopy, RefusesSettingsTogetherWithColours) {
  CopyOptions options = named();
  options.settings = ColourBytes{};
  options.text_colours = ColourPair{1, 2};
  EXPECT_THROW(make("", options), MakeError);
  // Without the reset the text colours alone would cause the second throw, and the bar colours
  // would go untested.
  options.text_colours.reset();
  options.bar_colours = ColourPair{1, 2};
  EXPECT_THROW(make("", options), MakeError);
}

TEST_F(MakeCopy, RefusesNamesThatArentDosNames) {
  EXPECT_THROW(make("", named("TOO_LONG_NAME.COM")), MakeError);
  EXPECT_THROW(make("", named("DOC.COM", "CON")), MakeError);
  EXPECT_THROW(make("", named("DOC.COM", "sub/DOC.TXT")), MakeError);
}

TEST_F(MakeCopy, RefusesATextNameThatIsTheCopysOwnInAnyCase) {
  for (const char* text_name : {"DOC.COM", "doc.com", "Doc.Com"}) {
    try {
      make("x\n", named("doc.COM", text_name));
      FAIL() << text_name << " accepted";
    } catch (const MakeError& e) {
      // Other bad names raise MakeError too, so the message is what proves that the clash of names
      // was the reason.
      EXPECT_NE(std::string(e.what()).find("the copy's own name"), std::string::npos) << e.what();
    }
  }
  // A name that is only the beginning of the program's name is no clash.
  EXPECT_NO_THROW(make("x\n", named("DOC.COM", "DOC.CO")));
}

struct Warning {
  const char* program;
  const char* text;
  const char* warning;  // nullptr: none
};

// Lets a failed case print its two names instead of the raw bytes of the struct. GoogleTest finds
// it by argument-dependent lookup, so it must stay in the namespace of Warning.
void PrintTo(const Warning& w, std::ostream* os) {
  *os << quoted(w.program) << " " << quoted(w.text);
}

class NameWarning : public testing::TestWithParam<Warning> {
 protected:
  std::vector<std::uint8_t> program = test::stand_in_program();
};

TEST_P(NameWarning, IsGivenForNamesDosWouldRun) {
  const Copy copy = make_copy({}, named(GetParam().program, GetParam().text), program);
  if (GetParam().warning == nullptr) {
    EXPECT_TRUE(copy.warnings.empty());
    return;
  }
  // Stops the test when there is no warning, before warnings[0] is read.
  ASSERT_EQ(copy.warnings.size(), 1u);
  EXPECT_NE(copy.warnings[0].find(GetParam().warning), std::string::npos) << copy.warnings[0];
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameWarning,
    testing::Values(Warning{"A.COM", "A.TXT", nullptr}, Warning{"A.COM", "A", nullptr},
                    Warning{"A.COM", "quilo.exe", "QUILO.EXE"}, Warning{"A.COM", "B.COM", "B.COM"},
                    Warning{"A.COM", "RUN.BAT", "RUN.BAT"},
                    Warning{"A.EXE", "A.TXT", "does not end in .COM"},
                    Warning{"A", "A.TXT", "does not end in .COM"}),
    [](const auto& info) {
      // Both names go into the test name because A.COM and A.TXT each occur in several cases, and
      // GoogleTest wants every name in a suite to be different.
      return name_of_text(std::string(info.param.program) + " " + info.param.text);
    });

class TextRoomLimit : public MakeCopy {};

TEST_F(TextRoomLimit, LeavesTheSegmentExactlyFullAtTheLimit) {
  const std::size_t room = text_room(program);
  EXPECT_EQ(room, 0x10000 - 0x100 - program.size() - tail_size - 49 - 2048);
  // The LF becomes CR LF, so room - 2 letters and the line end fill exactly room bytes.
  const Copy copy = make(std::string(room - 2, 'a') + "\n");
  EXPECT_EQ(0x100 + copy.bytes.size() + 49 + 2048, 0x10000u);
}

TEST_F(TextRoomLimit, RefusesOneByteMoreAndSaysTheLimit) {
  const std::size_t room = text_room(program);
  // The LF grows to CR LF, and the last line gets one.
  const std::string text = std::string(room - 12, 'a') + "\n" + std::string(9, 'b');
  ASSERT_NO_THROW(make(text.substr(0, text.size() - 1)));
  try {
    make(text);
    FAIL() << "accepted";
  } catch (const MakeError& e) {
    EXPECT_NE(std::string(e.what()).find(std::to_string(room)), std::string::npos) << e.what();
    EXPECT_EQ(e.position(), (TextPosition{2, 10}));
  }
}

TEST_F(TextRoomLimit, CountsTheBytesAfterConversion) {
  const std::size_t room = text_room(program);
  // Each LF grows to CR LF, each two-byte é shrinks to one byte.
  EXPECT_THROW(make(std::string(room / 2 + 1, '\n')), MakeError);
  // Here the input is nearly twice the limit, 2 * (room - 2) + 1 bytes, yet it converts to room -
  // 2 letters and a CR LF, exactly room.
  std::string accents;
  for (std::size_t i = 0; i < room - 2; ++i) accents += "\xC3\xA9";
  accents += "\n";
  EXPECT_NO_THROW(make(accents));
}

// The image leaves less than nothing for the text. The answer must be 0, because an unsigned
// subtraction that went below zero would wrap to a huge limit.
TEST(TextRoomOfProgram, IsNoneForAnImageThatFillsTheSegment) {
  const std::vector<std::uint8_t> huge(0x10000, 0);
  EXPECT_EQ(text_room(huge), 0u);
}

}  // namespace
}  // namespace mirald::test
