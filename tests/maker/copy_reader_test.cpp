/*
 * Checks that a finished copy can be taken apart again: read_copy is given the bytes of a copy and
 * a reference program, and returns its fields, the place of its text and a list of faults. When
 * the copy's code matches the reference, the text starts where the program ends; otherwise the
 * reader has to search for it. Damage to names, text or tail gives an unsound description, while a
 * file without the basic structure of a program raises NotACopy. The last tests cut and corrupt a
 * copy to show that one of these outcomes always follows.
 */
#include "maker/copy_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <string_view>

#include "maker/copy_maker.h"
#include "stand_in_program.h"
#include "tests/support/bytes_of.h"
#include "tests/support/case_name.h"

namespace mirald::test {

using namespace mirald::maker;

namespace {

using test::PrintTo;

using namespace std::string_literals;

CopyOptions options() {
  CopyOptions o;
  o.program_name = "GUIDE.COM";
  o.text_name = "GUIDE.TXT";
  o.text_colours = ColourPair{14, 1};
  o.bar_colours = ColourPair{15, 4};
  o.mouse = false;
  o.page_length = 60;
  return o;
}

class ReadCopy : public testing::Test {
 protected:
  std::vector<std::uint8_t> program = test::stand_in_program();
  const std::string text = "Première ligne\nSeconde ligne\n";
  // Members are initialised in the order of their declaration, so copy has to stay after program
  // and text, which it is made from.
  std::vector<std::uint8_t> copy = make_copy(bytes_of(text), options(), program).bytes;
};

TEST_F(ReadCopy, GivesBackWhatTheMakerPutIn) {
  const CopyDescription d = read_copy(copy, program);
  // The streamed message is evaluated only when the check fails, so front() isn't called on the
  // empty list of a sound copy.
  EXPECT_TRUE(d.sound()) << d.faults.front();
  EXPECT_TRUE(d.same_program);
  EXPECT_EQ(d.size, copy.size());
  EXPECT_EQ(d.text_start, program.size());
  // The è shrinks to one byte and each LF grows to CR LF: 14 + 2 for the first line and 13 + 2 for
  // the second.
  EXPECT_EQ(d.text_length, 31);
  EXPECT_EQ(d.start_up, image::code + 8);
  EXPECT_EQ(d.text_attr, 0x1E);
  EXPECT_EQ(d.bar_attr, 0x4F);
  EXPECT_EQ(d.text_bg, 1);
  EXPECT_EQ(d.text_fg, 14);
  EXPECT_EQ(d.bar_bg, 4);
  EXPECT_EQ(d.bar_fg, 15);
  EXPECT_EQ(d.window_attr, 0x6B);
  EXPECT_EQ(d.alert_attr, 0xCE);
  EXPECT_EQ(d.exit_attr, 0);
  EXPECT_EQ(d.page_length, 60);
  EXPECT_EQ(d.text_path.name, "GUIDE.TXT");
  EXPECT_EQ(d.program_path.name, "GUIDE.COM");
  EXPECT_EQ(d.video_segment, 0xB000);
  EXPECT_EQ(d.mouse_present, 0);
}

TEST_F(ReadCopy, FindsTheTextOfAnotherBuildBySearching) {
  // The same copy read against a program whose code differs.
  const std::vector<std::uint8_t> other = test::stand_in_program(0x300, 0xCC);
  const CopyDescription d = read_copy(copy, other);
  EXPECT_FALSE(d.same_program);
  EXPECT_EQ(d.text_start, program.size());
  EXPECT_TRUE(d.sound());
}

TEST_F(ReadCopy, SearchIsNotFooledByTerminatorsInTheCode) {
  // A CR LF in the code followed, text_length bytes on, by BEL NUL Ctrl-Z.
  program = test::stand_in_program(0x300, 0x90);
  const std::size_t fake = image::code + 0x40;
  program[fake - 2] = '\r';
  program[fake - 1] = '\n';
  const std::string_view t = "abc";
  copy = make_copy(bytes_of(t), options(), program).bytes;
  copy[fake + 3] = 0x07;
  copy[fake + 4] = 0x00;
  copy[fake + 5] = 0x1A;
  const CopyDescription d = read_copy(copy, test::stand_in_program(0x300, 0xCC));
  EXPECT_EQ(d.text_start, program.size());
}

TEST_F(ReadCopy, ReadsTheEmptyText) {
  copy = make_copy({}, options(), program).bytes;
  // The reference has a shorter code region as well as another fill, so the expected start can't
  // come from its size. The code's own CR LF stands directly before the BEL here.
  const CopyDescription d = read_copy(copy, test::stand_in_program(0x200, 0xCC));
  EXPECT_EQ(d.text_start, program.size());
  EXPECT_EQ(d.text_length, 0);
  EXPECT_TRUE(d.sound());
}

// One way to spoil a copy, with a part of the fault it must cause. The change gets the offset of
// the text, so that it can reach the text and the tail behind it.
struct Damage {
  const char* name;
  std::function<void(std::vector<std::uint8_t>&, std::size_t text_start)> apply;
  const char* fault;
};

class DamagedCopy : public ReadCopy, public testing::WithParamInterface<Damage> {};

TEST_P(DamagedCopy, IsToldUnsound) {
  GetParam().apply(copy, program.size());
  // The first reference still matches the code, so the text is found by the program's size; the
  // second doesn't, which forces the search. The fault must be reported either way.
  for (const auto& reference : {program, test::stand_in_program(0x300, 0xCC)}) {
    const CopyDescription d = read_copy(copy, reference);
    ASSERT_FALSE(d.sound());
    // One change can cause several faults, so the expected one is looked for in all of them
    // together.
    std::string all;
    for (const auto& f : d.faults) all += f + "\n";
    EXPECT_NE(all.find(GetParam().fault), std::string::npos) << all;
  }
}

// Writes low byte first, the order in which the copy stores its words.
void set_word(std::vector<std::uint8_t>& b, std::size_t offset, std::uint16_t value) {
  b[offset] = static_cast<std::uint8_t>(value);
  b[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// With the text of 31 bytes, BEL, NUL and Ctrl-Z are at start + 31 to start + 33 and the banner
// begins at start + 34. A length of 30 therefore points at the last LF and one of 32 at the NUL,
// and a cut at start + 40 leaves six bytes of the banner. In a path field, byte 0 is the blank
// drive, byte 1 the colon, bytes 2 to 16 the name and its NUL filler.
INSTANTIATE_TEST_SUITE_P(
    Copies, DamagedCopy,
    testing::Values(
        Damage{"LengthTooShort", [](auto& b, std::size_t) { set_word(b, image::text_length, 30); },
               "text_length"},
        Damage{"LengthTooLong", [](auto& b, std::size_t) { set_word(b, image::text_length, 32); },
               "text_length"},
        Damage{"LengthPastTheEnd",
               [](auto& b, std::size_t) { set_word(b, image::text_length, 0xFFFF); },
               "text_length"},
        Damage{"BelMissing", [](auto& b, std::size_t start) { b[start + 31] = ' '; }, "BEL"},
        Damage{"CtrlZMissing", [](auto& b, std::size_t start) { b[start + 33] = ' '; }, "BEL"},
        Damage{"BannerChanged", [](auto& b, std::size_t start) { b[start + 35] = 'm'; }, "banner"},
        Damage{"BannerCut", [](auto& b, std::size_t start) { b.resize(start + 40); }, "banner"},
        Damage{"NoFinalCrLf", [](auto& b, std::size_t) { b.back() = ' '; }, "two CR LF"},
        Damage{"NulInText", [](auto& b, std::size_t start) { b[start + 4] = 0; }, "NUL"},
        Damage{"DriveNotBlank", [](auto& b, std::size_t) { b[image::text_path] = 'C'; },
               "text_path byte 0"},
        Damage{"NoColon", [](auto& b, std::size_t) { b[image::program_path + 1] = '.'; },
               "program_path byte 1"},
        Damage{"BadName", [](auto& b, std::size_t) { b[image::text_path + 3] = ' '; },
               "text_path does not hold a DOS 8.3 name"},
        Damage{"EmptyName", [](auto& b, std::size_t) { b[image::program_path + 2] = 0; },
               "program_path does not hold a DOS 8.3 name"},
        Damage{"NoNulAfterName",
               [](auto& b, std::size_t) { std::fill_n(b.begin() + image::text_path + 2, 15, 'A'); },
               "text_path holds no name"},
        Damage{"JunkAfterName", [](auto& b, std::size_t) { b[image::text_path + 16] = 'X'; },
               "text_path is not filled with NUL"}),
    case_name);

TEST_F(ReadCopy, ToldUnsoundWhenTheCodeDoesNotEndWithCrLf) {
  // Spoils the LF that ends the code. The code then no longer matches the reference, and the
  // search finds no text either, since it relies on that CR LF before the text.
  copy[program.size() - 1] = ' ';
  const CopyDescription d = read_copy(copy, program);
  EXPECT_FALSE(d.same_program);
  EXPECT_FALSE(d.sound());
  EXPECT_FALSE(d.text_start.has_value());
}

TEST_F(ReadCopy, ToldUnsoundWhenTheSegmentIsOverfull) {
  program = test::stand_in_program(0x200);
  // Fills the segment exactly: room - 2 letters, then an LF that becomes two bytes. The copy is
  // still sound until one more byte is added.
  const std::string big = std::string(text_room(program) - 2, 'a') + "\n";
  copy = make_copy(bytes_of(big), options(), program).bytes;
  EXPECT_TRUE(read_copy(copy, program).sound());
  copy.push_back('\n');
  const CopyDescription d = read_copy(copy, program);
  ASSERT_FALSE(d.sound());
  EXPECT_TRUE(std::ranges::any_of(
      d.faults, [](const std::string& f) { return f.find("64 KB") != std::string::npos; }));
}

// Damage so basic that no description is given at all, with a part of the message that NotACopy
// must carry.
struct NotACopyCase {
  const char* name;
  std::function<void(std::vector<std::uint8_t>&)> apply;
  const char* message;
};

class BrokenFile : public ReadCopy, public testing::WithParamInterface<NotACopyCase> {};

TEST_P(BrokenFile, IsNotACopy) {
  GetParam().apply(copy);
  try {
    read_copy(copy, program);
    FAIL() << "read as a copy";
  } catch (const NotACopy& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
  }
}

// A jump word of 0x100 leads to 0x103, before the code region. Handlers are stored as memory
// offsets, 0x100 above the image offset, so 0x0200 also points before the code. Entries are words,
// hence + 4 is entry 2 and + 36 entry 18. The text file is long enough to pass the length check
// and fails on its first byte.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenFile,
    testing::Values(
        NotACopyCase{"Empty", [](auto& b) { b.clear(); }, "too short"},
        NotACopyCase{"JustTheSettings", [](auto& b) { b.resize(0x42); }, "too short"},
        NotACopyCase{"NoJump", [](auto& b) { b[0] = 0xEB; }, "E9"},
        NotACopyCase{"JumpIntoTables", [](auto& b) { set_word(b, 1, 0x100); }, "jump"},
        NotACopyCase{"JumpPastTheCode", [](auto& b) { set_word(b, 1, 0x7000); }, "jump"},
        NotACopyCase{"ScanKeyCount", [](auto& b) { b[image::scan_key_count] = 18; }, "key tables"},
        NotACopyCase{"AsciiHandlerOutside",
                     [](auto& b) { set_word(b, image::ascii_handlers + 4, 0x0200); },
                     "ascii_handlers entry 2"},
        NotACopyCase{"ScanHandlerInText",
                     [](auto& b) {
                       set_word(b, image::scan_handlers + 36,
                                static_cast<std::uint16_t>(b.size() + 0x100 - 20));
                     },
                     "scan_handlers entry 18"},
        NotACopyCase{"TextFile",
                     [](auto& b) {
                       const std::string t(0x700, 'x');
                       b.assign(t.begin(), t.end());
                     },
                     "E9"}),
    case_name);

TEST_F(ReadCopy, NeverReadsOutsideATruncatedCopy) {
  // Tries each length from 0 to one byte short of the whole. Either outcome is right, an unsound
  // description or NotACopy, but a cut copy must never pass as sound.
  for (std::size_t size = 0; size < copy.size(); ++size) {
    const std::vector<std::uint8_t> cut(copy.begin(), copy.begin() + static_cast<long>(size));
    try {
      EXPECT_FALSE(read_copy(cut, program).sound()) << size;
    } catch (const NotACopy&) {
    }
  }
}

// Random damage anywhere; the sanitizer build checks the bounds.
TEST_F(ReadCopy, SurvivesRandomDamage) {
  // The fixed seed gives the same damage on each run, so a failure can be repeated.
  std::mt19937 random(2024);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> damaged = copy;
    const int changes = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < changes; ++i)
      damaged[random() % damaged.size()] = static_cast<std::uint8_t>(random());
    // About one round in four also loses its end. The remainder is below the current size, so the
    // result is always shorter and may be empty.
    if (random() % 4 == 0) damaged.resize(random() % damaged.size());
    try {
      const CopyDescription d = read_copy(damaged, program);
      // The start is optional, as a damaged copy may have no text that can be found. Only NotACopy
      // is caught below, so another exception fails the test.
      if (d.text_start) {
        EXPECT_LE(*d.text_start, damaged.size());
      }
    } catch (const NotACopy&) {
    }
  }
}

}  // namespace
}  // namespace mirald::test
