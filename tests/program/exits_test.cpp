// Leaving the program on a real copy: F10 keeps the text on screen, ESC, Q
// and the left and right buttons clear it, Ctrl-C and Ctrl-Break end it
// through DOS with no screen work, and F9 redraws the bars alone.
#include <gtest/gtest.h>

#include <string>

#include "program/core/image_layout.h"
#include "tests/program/copy_run.h"
#include "tests/support/case_name.h"

namespace mirald::test {
namespace {

using test::PrintTo;

const std::string text = numbered_lines(123);
constexpr const char* bottom_bar = " ESC=Sortie F1=Aide";

RunSetup started_on(std::uint8_t attr) {
  RunSetup setup;
  setup.pc.screen_attr = attr;
  return setup;
}

void expect_rows_blank(const CopyRun& run, int first, int last, std::uint8_t attr) {
  for (int r = first; r <= last; ++r)
    for (int c = 0; c < 80; ++c) {
      ASSERT_EQ(run.ch(r, c), 0x20) << r << "," << c;
      ASSERT_EQ(run.attr(r, c), attr) << r << "," << c;
    }
}

void expect_rows_as(const Video::Screen& before, const Video::Screen& now, int first, int last) {
  for (int i = first * 160; i < (last + 1) * 160; ++i)
    ASSERT_EQ(now[i], before[i]) << "row " << i / 160 << ", column " << i % 160 / 2
                                 << (i % 2 ? " (attribute)" : " (character)");
}

TEST(ExitKeep, F10BlanksRow24InTheExitAttributeAndKeepsTheRest) {
  CopyRun run(text, "PgDn", started_on(0x1E));
  const Video::Screen before = run.pc().video().screen();
  run.more("F10");
  ASSERT_TRUE(run.ended());
  expect_rows_as(before, run.pc().video().screen(), 0, 23);
  expect_rows_blank(run, 24, 24, 0x1E);
  EXPECT_EQ(run.cursor(), (Cursor{23, 0}));
  EXPECT_TRUE(run.pc().video().cursor_visible());
}

struct ClearCase {
  const char* name;
  const char* script;
  std::uint8_t start_attr;
};

class ExitClear : public testing::TestWithParam<ClearCase> {};

TEST_P(ExitClear, BlanksEveryRowInTheExitAttribute) {
  const auto& c = GetParam();
  CopyRun run(text, std::string("PgDn ") + c.script, started_on(c.start_attr));
  ASSERT_TRUE(run.ended());
  EXPECT_EQ(run.byte(image::exit_attr), c.start_attr);
  expect_rows_blank(run, 0, 24, c.start_attr);
  EXPECT_EQ(run.cursor(), (Cursor{0, 0}));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ExitClear,
    testing::Values(ClearCase{"Esc", "Esc", 0x1E}, ClearCase{"Q", "Q", 0x1E},
                    ClearCase{"q", "q", 0x1E}, ClearCase{"Esc_grey_on_black", "Esc", 0x07},
                    ClearCase{"Esc_blinking", "Esc", 0xCF},
                    ClearCase{"left_then_right_held", "press:left press:right", 0x1E},
                    ClearCase{"right_then_left_held", "press:right press:left", 0x1E},
                    ClearCase{"after_help_closed", "F1 Enter Esc", 0x1E}),
    [](const auto& info) {
      const std::string name = info.param.name;
      return name == "q" ? std::string("lower_q") : name;
    });

void set_cursor(Pc& pc, int row, int column) { pc.video().set_cursor(Cursor{row, column}); }

class RedrawBars : public testing::TestWithParam<const char*> {};

// With the bar colour and the text name changed in memory and the cursor
// moved away, only F9 shows the new bars and puts the cursor out of sight.
TEST_P(RedrawBars, OnlyF9RepaintsRows0And24AndHidesTheCursor) {
  const bool f9 = std::string(GetParam()) == "F9";
  CopyRun run(text, "PgDn");
  auto memory = run.pc().segment_memory();
  memory[image::load_offset + image::bar_attr] = 0x2A;
  memory[image::load_offset + image::text_path + 2] = 'Z';
  set_cursor(run.pc(), 5, 7);
  const Video::Screen before = run.pc().video().screen();
  run.more(GetParam());
  ASSERT_FALSE(run.ended());
  const Video::Screen now = run.pc().video().screen();
  expect_rows_as(before, now, 1, 23);
  if (!f9) {
    expect_rows_as(before, now, 0, 0);
    expect_rows_as(before, now, 24, 24);
    EXPECT_EQ(run.cursor(), (Cursor{5, 7}));
    return;
  }
  EXPECT_EQ(run.row(0).substr(0, 8), "ZEST.TXT");
  EXPECT_EQ(run.row(24), bottom_bar + std::string(61, ' '));
  for (int r : {0, 24})
    for (int c = 0; c < 80; ++c) ASSERT_EQ(run.attr(r, c), 0x2A) << r << "," << c;
  EXPECT_EQ(run.cursor(), (Cursor{25, 0}));
  EXPECT_FALSE(run.pc().video().cursor_visible());
}

INSTANTIATE_TEST_SUITE_P(Keys, RedrawBars, testing::Values("F9", "Enter", "Space"), text_name);

struct BreakCase {
  const char* name;
  const char* script;
  bool ends;
  int top_line;
};

class BreakKeys : public testing::TestWithParam<BreakCase> {};

// DOS acts on a break only in its own keyboard calls: at the status query
// it ends the program with no screen work; a Ctrl-C read through the BIOS
// while keys of neither table are waited past is one more such key.
TEST_P(BreakKeys, EndsOnlyThroughDosWithNoExitScreen) {
  const auto& c = GetParam();
  CopyRun run(text, c.script, started_on(0x1E));
  ASSERT_EQ(run.ended(), c.ends);
  EXPECT_EQ(run.top_line(), c.top_line);
  EXPECT_EQ(trimmed(run.row(1)), "line " + std::to_string(c.top_line));
  EXPECT_EQ(trimmed(run.row(24)), bottom_bar);
  EXPECT_EQ(run.attr(24, 0), 0x4E);
  EXPECT_EQ(run.cursor(), (Cursor{25, 0}));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, BreakKeys,
    testing::Values(BreakCase{"ctrl_c", "C-c", true, 1},
                    BreakCase{"ctrl_break", "C-Break", true, 1},
                    BreakCase{"ctrl_c_after_paging", "PgDn C-c", true, 23},
                    BreakCase{"ctrl_break_in_help_window", "F1 C-Break", true, 1},
                    BreakCase{"ctrl_c_among_unlisted_keys", "Tab C-c Down", false, 2},
                    BreakCase{"ctrl_break_among_unlisted_keys", "Tab C-Break Down", true, 2}),
    case_name);

}  // namespace
}  // namespace mirald::test
