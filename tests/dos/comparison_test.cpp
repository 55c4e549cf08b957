// The comparison itself: the screen diff, the end-state comparison and the
// reading of shot's JSON, on made-up screens.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/dos/copy_scenario.h"
#include "tests/dos/screen_diff.h"
#include "tests/dos/shot_session.h"

namespace mirald::test {
namespace {

// Every cell gets a space and attribute 07h, because the screen of a fresh EndState is all zero
// bytes and the comparison tells character 0 from a blank.
Video::Screen blank_screen() {
  Video::Screen s;
  for (std::size_t i = 0; i < s.size(); i += 2) {
    s[i] = ' ';
    s[i + 1] = 0x07;
  }
  return s;
}

// Byte offset of a cell's character; its attribute is one byte further. cell(12, 40) is (12 * 80 +
// 40) * 2 = 2000, and cell(24, 79) is 3998, the last character of the 4000 bytes. Nothing checks
// the range: column 80 lands on the next row.
std::size_t cell(int row, int column) { return static_cast<std::size_t>((row * 80 + column) * 2); }

struct CellChange {
  std::string name;
  int row, column;
  int byte;  // 0 the character, 1 the attribute
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const CellChange& c, std::ostream* out) { *out << c.name; }

class ScreenDiff : public ::testing::TestWithParam<CellChange> {};

TEST_P(ScreenDiff, MarksExactlyTheCellThatDiffers) {
  const auto& c = GetParam();
  const Video::Screen left = blank_screen();
  Video::Screen right = left;
  // 41h differs from both 20h and 07h, so the write changes exactly one cell whichever byte the
  // case picks.
  right[cell(c.row, c.column) + static_cast<std::size_t>(c.byte)] = 0x41;
  const std::string diff = screen_diff(left, right, "A", "B");
  // The marker line stays 80 wide: for column 40, 40 spaces, the caret and 39 spaces. The fixed
  // width keeps the right half aligned under its own screen.
  const std::string marks = std::string(static_cast<std::size_t>(c.column), ' ') + "^" +
                            std::string(static_cast<std::size_t>(79 - c.column), ' ');
  EXPECT_NE(diff.find("    " + marks + " | " + marks + "\n"), std::string::npos) << diff;
  EXPECT_NE(diff.find("1 cells differ"), std::string::npos) << diff;
  // The left cell is always 20/07, so only the right half depends on the byte changed: MiddleAttr
  // expects "(12, 40): 20/07 | 20/41".
  const std::string listed = "(" + std::to_string(c.row) + ", " + std::to_string(c.column) +
                             "): 20/07 | " + (c.byte == 0 ? "41/07" : "20/41");
  EXPECT_NE(diff.find(listed), std::string::npos) << diff;
}

// The corners catch offsets that are off by a row or column. LastColumnAttr changes byte 639, the
// last of row 3, where a slip of one byte would mark row 4.
INSTANTIATE_TEST_SUITE_P(Cells, ScreenDiff,
                         ::testing::Values(CellChange{"TopLeftChar", 0, 0, 0},
                                           CellChange{"BottomRightChar", 24, 79, 0},
                                           CellChange{"MiddleAttr", 12, 40, 1},
                                           CellChange{"LastColumnAttr", 3, 79, 1}),
                         [](const auto& info) { return info.param.name; });

TEST(ScreenDiffRows, ShowsBothScreensRowByRowAndIsEmptyWhenEqual) {
  Video::Screen left = blank_screen();
  // Set before the copy is taken, so the equality check below runs on screens that are not merely
  // blank.
  left[cell(2, 0)] = 0xC9;  // ╔
  Video::Screen right = left;
  EXPECT_EQ(screen_diff(left, right, "A", "B"), "");
  right[cell(2, 1)] = 'x';
  const std::string diff = screen_diff(left, right, "A", "B");
  // ╔ takes several bytes in UTF-8, so the padding is counted in cells: 79 spaces after one
  // character, 78 after two.
  EXPECT_NE(diff.find(" 2  ╔" + std::string(79, ' ') + " | ╔x" + std::string(78, ' ') + "\n"),
            std::string::npos)
      << diff;
  // Row 24 is the same on both sides and must still be printed: the report shows whole screens,
  // not just the rows that differ.
  EXPECT_NE(diff.find("24  " + std::string(80, ' ') + " | "), std::string::npos);
}

struct EndStateChange {
  std::string name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*change)(EndState&);
  std::string expected;  // a piece of the report, empty when the states agree
};

void PrintTo(const EndStateChange& c, std::ostream* out) { *out << c.name; }

class EndStates : public ::testing::TestWithParam<EndStateChange> {};

// Both states start equal and the change is applied to the shot side alone, so the DOSBox half of
// each expected message follows from the values set here and the defaults of EndState.
TEST_P(EndStates, ReportWhatDiffers) {
  EndState dosbox;
  dosbox.screen = blank_screen();
  dosbox.cursor = {23, 0};
  dosbox.files = {{"QUILO.COM", "copy"}};
  EndState shot = dosbox;
  GetParam().change(shot);
  const std::string report = compare_end_states(dosbox, shot);
  // An empty expectation needs its own branch: find("") succeeds on any report, so the check below
  // would pass even when differences were reported.
  if (GetParam().expected.empty()) {
    EXPECT_EQ(report, "");
  } else {
    EXPECT_NE(report.find(GetParam().expected), std::string::npos) << report;
  }
}

// FileContents differs in length (4 and 5) as well as at index 1, which shows that the offset
// reported is the first mismatch and not the end of the shorter file.
INSTANTIATE_TEST_SUITE_P(
    Changes, EndStates,
    ::testing::Values(
        EndStateChange{"Same", [](EndState&) {}, ""},
        EndStateChange{"Cursor",
                       [](EndState& s) {
                         s.cursor = {0, 0};
                       },
                       "cursor: DOSBox (23, 0), mirald shot (0, 0)"},
        EndStateChange{"Waiting", [](EndState& s) { s.ended = false; },
                       "the program ended under DOSBox, waited for a key under mirald shot"},
        EndStateChange{"Mode", [](EndState& s) { s.mode = 7; },
                       "video mode: DOSBox 3, mirald shot 7"},
        EndStateChange{"Attribute", [](EndState& s) { s.screen[cell(5, 5) + 1] = 0x0F; },
                       "(5, 5): 20/07 | 20/0f"},
        EndStateChange{"FileOnlyUnderShot", [](EndState& s) { s.files["QUILO.TXT"] = "text"; },
                       "QUILO.TXT: only written under mirald shot"},
        EndStateChange{"FileMissingUnderShot", [](EndState& s) { s.files.clear(); },
                       "QUILO.COM: only written under DOSBox"},
        EndStateChange{"FileContents", [](EndState& s) { s.files["QUILO.COM"] = "cOpy!"; },
                       "QUILO.COM: 4 bytes under DOSBox, 5 under mirald shot, first difference "
                       "at offset 1"}),
    [](const auto& info) { return info.param.name; });

// Both bytes can look like an empty cell, so a comparison of the drawn text would let this
// difference through.
TEST(EndStates, CharacterZeroIsNotABlank) {
  EndState dosbox;
  dosbox.screen = blank_screen();
  dosbox.screen[cell(0, 11)] = 0;
  EndState shot = dosbox;
  shot.screen[cell(0, 11)] = ' ';
  EXPECT_NE(compare_end_states(dosbox, shot), "");
}

// Counts cells, not digits: 80 cells give the 160 digits of a full row.
std::string hex_blanks(int cells) {
  std::string out;
  for (int i = 0; i < cells; ++i) out += "20";
  return out;
}

// A shot's JSON with row 0's character bytes given as hex, the rest blank.
std::string shot_json(const std::string& row0_codes, const std::string& ended, int rows = 25) {
  std::string json = "{\"codes\": [";
  for (int r = 0; r < rows; ++r)
    json += std::string(r ? "," : "") + "\"" + (r == 0 ? row0_codes : hex_blanks(80)) + "\"";
  // Each attribute row is two digits plus 158 sevens, 160 digits for 80 cells. Row 0 begins with
  // 4E and the others with 07, so a mix-up of rows or of codes and attributes shows.
  json += "], \"attrs\": [";
  for (int r = 0; r < rows; ++r)
    json +=
        std::string(r ? "," : "") + "\"" + (r == 0 ? "4e" : "07") + std::string(158, '7') + "\"";
  // `ended` goes in unquoted, as a JSON literal. Mode 7 differs from EndState's default of 3, so a
  // parser that skipped the field would be noticed.
  return json + "], \"cursor\": [23, 4], \"mode\": 7, \"ended\": " + ended +
         ", \"palette\": [], \"border\": 0, \"printer\": \"\"}";
}

TEST(ShotJson, TellsAWaitingProgramFromAnEndedOne) {
  EXPECT_TRUE(parse_shot_json(shot_json(hex_blanks(80), "true")).ended);
  EXPECT_FALSE(parse_shot_json(shot_json(hex_blanks(80), "false")).ended);
}

TEST(ShotJson, GivesTheBytesOfTheCells) {
  // Three explicit codes and 77 blanks make up the 80 cells of the row.
  const EndState s = parse_shot_json(shot_json("c98200" + hex_blanks(77), "true"));
  EXPECT_EQ(s.screen[cell(0, 0)], 0xC9);
  EXPECT_EQ(s.screen[cell(0, 1)], 0x82);
  EXPECT_EQ(s.screen[cell(0, 2)], 0x00);
  EXPECT_EQ(s.screen[cell(0, 3)], ' ');
  EXPECT_EQ(s.screen[cell(0, 0) + 1], 0x4E);
  EXPECT_EQ(s.screen[cell(0, 1) + 1], 0x77);
  // The last byte of the screen, which is right only if all 25 attribute rows were read in order.
  EXPECT_EQ(s.screen[cell(24, 79) + 1], 0x77);
  EXPECT_EQ(s.cursor, (Cursor{23, 4}));
  EXPECT_EQ(s.mode, 7);
}

struct BadJson {
  std::string name;
  std::string json;
};

void PrintTo(const BadJson& c, std::ostream* out) { *out << c.name; }

class ShotJsonRefused : public ::testing::TestWithParam<BadJson> {};

// Only the refusal matters here; the type of the exception is left open.
TEST_P(ShotJsonRefused, Throws) { EXPECT_ANY_THROW(parse_shot_json(GetParam().json)); }

// Each of the first four cases breaks one thing. "zz" fills one cell, so NotHex has the right
// length and must fail on its digits, while TwentyFourRows drops the last row from codes and
// attributes alike.
INSTANTIATE_TEST_SUITE_P(
    Bad, ShotJsonRefused,
    ::testing::Values(BadJson{"ShortRow", shot_json(hex_blanks(79), "true")},
                      BadJson{"LongRow", shot_json(hex_blanks(81), "true")},
                      BadJson{"TwentyFourRows", shot_json(hex_blanks(80), "true", 24)},
                      BadJson{"NotHex", shot_json("zz" + hex_blanks(79), "true")},
                      BadJson{"NotJson", "mirald shot: QUILO.COM: crashed"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace mirald::test
