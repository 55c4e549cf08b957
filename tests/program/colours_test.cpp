// The four colour commands on a real copy: the step of each colour number,
// the attribute made from the two numbers in 8 bits, the BIOS colour call,
// and which rows take the new attribute.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "program/core/image_layout.h"
#include "tests/program/copy_run.h"
#include "tests/support/case_name.h"

namespace mirald::test {
namespace {

using test::PrintTo;

using Palette = std::vector<std::pair<std::uint8_t, std::uint8_t>>;

// text_attr, bar_attr, text_bg, text_fg, bar_bg, bar_fg
using Colours = maker::ColourBytes;
// 0x40 does not fit the four bits of a background, so bar_attr 0x4E is not what the numbers give:
// 0x40 * 16 + 0x0E is 0x40E, and 8 bits of it are 0x0E. The first step of either bar colour
// therefore loses the old background too.
const Colours stored = {0x0F, 0x4E, 0x00, 0x0F, 0x40, 0x0E};

RunSetup with_colours(const Colours& colours) {
  RunSetup setup;
  setup.copy.settings = colours;
  return setup;
}

// Expects one attribute across the row. ADD_FAILURE reports a differing cell and goes on, and it
// works in a function that returns a value, where an ASSERT would not compile.
std::uint8_t row_attr(const CopyRun& run, int row) {
  for (int c = 1; c < 80; ++c)
    if (run.attr(row, c) != run.attr(row, 0)) ADD_FAILURE() << "row " << row << " column " << c;
  return run.attr(row, 0);
}

// The numbers would give 0x0F for the text and 0x0E for the bars, so 0x1E and 0x70 on the screen
// can come from the stored attributes alone. Rows 0 and 24 are the bars, 1 to 23 the text.
TEST(Colours, StartUpShowsTheStoredAttributesAndMakesNoColourCall) {
  // Attributes that do not follow from the numbers are shown as they are.
  CopyRun run(numbered_lines(30), "", with_colours({0x1E, 0x70, 0x00, 0x0F, 0x40, 0x0E}));
  EXPECT_EQ(row_attr(run, 1), 0x1E);
  EXPECT_EQ(row_attr(run, 23), 0x1E);
  EXPECT_EQ(row_attr(run, 0), 0x70);
  EXPECT_EQ(row_attr(run, 24), 0x70);
  EXPECT_TRUE(run.pc().video().palette_calls().empty());
}

TEST(Colours, TheFirstF5GivesBrightWhiteOnBlackBars) {
  CopyRun run(numbered_lines(30), "F5", with_colours(stored));
  EXPECT_EQ(run.byte(image::bar_fg), 15);
  EXPECT_EQ(run.byte(image::bar_bg), 0x40);
  EXPECT_EQ(run.byte(image::bar_attr), 0x0F);
  // The call gets the number as stored, 0x40, not the four bits that reach the attribute.
  EXPECT_EQ(run.pc().video().palette_calls(), (Palette{{0x40, 15}}));
  EXPECT_EQ(row_attr(run, 0), 0x0F);
  EXPECT_EQ(row_attr(run, 24), 0x0F);
  EXPECT_EQ(row_attr(run, 1), 0x0F);
}

// 0x40 is beyond the limit of 8 and goes to 0, which gives 0x0E; the next step gives 1 * 16 + 14 =
// 0x1E.
TEST(Colours, F6GivesYellowOnBlackThenOnBlue) {
  CopyRun run(numbered_lines(30), "F6", with_colours(stored));
  EXPECT_EQ(run.byte(image::bar_bg), 0);
  EXPECT_EQ(run.byte(image::bar_attr), 0x0E);
  EXPECT_EQ(row_attr(run, 24), 0x0E);
  run.more("F6");
  EXPECT_EQ(run.byte(image::bar_bg), 1);
  EXPECT_EQ(run.byte(image::bar_attr), 0x1E);
  EXPECT_EQ(row_attr(run, 0), 0x1E);
  EXPECT_EQ(run.pc().video().palette_calls(), (Palette{{0, 14}, {1, 14}}));
}

TEST(Colours, F7FromBrightWhiteGivesBlackOnBlackText) {
  CopyRun run(numbered_lines(30), "F7", with_colours(stored));
  EXPECT_EQ(run.byte(image::text_fg), 0);
  EXPECT_EQ(run.byte(image::text_attr), 0x00);
  EXPECT_EQ(run.pc().video().palette_calls(), (Palette{{0, 0}}));
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(row_attr(run, r), 0x00) << "row " << r;
  // The bars are not drawn by the text colour commands.
  EXPECT_EQ(row_attr(run, 0), 0x4E);
  EXPECT_EQ(row_attr(run, 24), 0x4E);
}

// 8 * 16 + 15 is 0x8F: background 8 is bit 7 alone, with the three background bits below it clear.
TEST(Colours, F8FromSevenSetsTheBlinkBit) {
  CopyRun run(numbered_lines(30), "F8", with_colours({0x7F, 0x4E, 7, 15, 0x40, 14}));
  EXPECT_EQ(run.byte(image::text_bg), 8);
  EXPECT_EQ(run.byte(image::text_attr), 0x8F);
  EXPECT_EQ(run.pc().video().palette_calls(), (Palette{{8, 15}}));
  EXPECT_EQ(row_attr(run, 12), 0x8F);
  EXPECT_EQ(row_attr(run, 24), 0x4E);
}

// F5 takes bar_fg from 4 to 5 and F7 takes text_fg from 2 to 3, hence 0x35 and 0x13. window_attr
// and alert_attr are not among the six bytes set here and must keep their values.
TEST(Colours, SteppingKeepsTheOtherColourBytes) {
  CopyRun run(numbered_lines(30), "F5 F7", with_colours({0x12, 0x34, 1, 2, 3, 4}));
  EXPECT_EQ(run.byte(image::text_bg), 1);
  EXPECT_EQ(run.byte(image::bar_bg), 3);
  EXPECT_EQ(run.byte(image::window_attr), 0x6B);
  EXPECT_EQ(run.byte(image::alert_attr), 0xCE);
  EXPECT_EQ(run.byte(image::bar_attr), 0x35);
  EXPECT_EQ(run.byte(image::text_attr), 0x13);
}

// One command from one stored value. The colour number that the command
// does not step is fixed: text_bg 2, text_fg 9, bar_bg 3, bar_fg 5.
struct StepCase {
  const char* name;
  const char* key;
  std::uint16_t field;  // the number the command steps
  std::uint16_t attr_field;
  std::uint8_t old_value;
  std::uint8_t new_value;
  std::uint8_t attr;  // attribute computed afterwards
};

class ColourStep : public testing::TestWithParam<StepCase> {};

TEST_P(ColourStep, StepsTheNumberAndComputesTheAttributeIn8Bits) {
  const auto& c = GetParam();
  // The two attributes are markers: the numbers would give 0x29 and 0x35, so a recomputed
  // attribute can be told from one left alone.
  Colours colours = {0x55, 0x66, 2, 9, 3, 5};
  // Counts on ColourBytes having the order of the image's fields from text_attr on: bar_fg is
  // index 5.
  colours[c.field - image::text_attr] = c.old_value;
  CopyRun run(numbered_lines(30), c.key, with_colours(colours));
  EXPECT_EQ(run.byte(c.field), c.new_value);
  EXPECT_EQ(run.byte(c.attr_field), c.attr);
  const bool bars = c.attr_field == image::bar_attr;
  const std::uint8_t bg = run.byte(bars ? image::bar_bg : image::text_bg);
  const std::uint8_t fg = run.byte(bars ? image::bar_fg : image::text_fg);
  // Exactly one call, with both numbers as they are after the step.
  EXPECT_EQ(run.pc().video().palette_calls(), (Palette{{bg, fg}}));
  EXPECT_EQ(row_attr(run, bars ? 24 : 23), c.attr);
  EXPECT_EQ(run.byte(bars ? image::text_attr : image::bar_attr), bars ? 0x55 : 0x66);
}

constexpr auto text_bg = image::text_bg, text_fg = image::text_fg;
constexpr auto bar_bg = image::bar_bg, bar_fg = image::bar_fg;
constexpr auto text_attr = image::text_attr, bar_attr = image::bar_attr;

// The expected values follow one rule: add 1 in 8 bits, go to 0 if the result, read as a signed
// byte, has reached the limit, then take background * 16 + foreground in 8 bits. So 126 becomes
// 127 and wraps to 0, while 127 becomes 128, reads as -128 and stays. The sum carries between the
// halves: 0x30 + 255 is 0x12F, which leaves 0x2F.
INSTANTIATE_TEST_SUITE_P(
    Steps, ColourStep,
    testing::Values(
        // F5, limit 16, over bar_bg 3.
        StepCase{"f5_from_0", "F5", bar_fg, bar_attr, 0, 1, 0x31},
        StepCase{"f5_from_14", "F5", bar_fg, bar_attr, 14, 15, 0x3F},
        StepCase{"f5_wraps_from_15", "F5", bar_fg, bar_attr, 15, 0, 0x30},
        StepCase{"f5_from_16", "F5", bar_fg, bar_attr, 16, 0, 0x30},
        StepCase{"f5_from_126", "F5", bar_fg, bar_attr, 126, 0, 0x30},
        StepCase{"f5_from_127", "F5", bar_fg, bar_attr, 127, 128, 0xB0},
        StepCase{"f5_from_200", "F5", bar_fg, bar_attr, 200, 201, 0xF9},
        StepCase{"f5_from_254_carries_out", "F5", bar_fg, bar_attr, 254, 255, 0x2F},
        StepCase{"f5_from_255", "F5", bar_fg, bar_attr, 255, 0, 0x30},
        // F6, limit 8, under bar_fg 5: only the low four bits survive the shift.
        StepCase{"f6_from_0", "F6", bar_bg, bar_attr, 0, 1, 0x15},
        StepCase{"f6_from_6", "F6", bar_bg, bar_attr, 6, 7, 0x75},
        StepCase{"f6_wraps_from_7", "F6", bar_bg, bar_attr, 7, 0, 0x05},
        StepCase{"f6_from_15", "F6", bar_bg, bar_attr, 15, 0, 0x05},
        StepCase{"f6_from_0x40", "F6", bar_bg, bar_attr, 0x40, 0, 0x05},
        StepCase{"f6_from_127", "F6", bar_bg, bar_attr, 127, 128, 0x05},
        StepCase{"f6_from_0x9f", "F6", bar_bg, bar_attr, 0x9F, 0xA0, 0x05},
        StepCase{"f6_from_0xa0", "F6", bar_bg, bar_attr, 0xA0, 0xA1, 0x15},
        StepCase{"f6_from_255", "F6", bar_bg, bar_attr, 255, 0, 0x05},
        // F7, limit 16, over text_bg 2.
        StepCase{"f7_from_0", "F7", text_fg, text_attr, 0, 1, 0x21},
        StepCase{"f7_wraps_from_15", "F7", text_fg, text_attr, 15, 0, 0x20},
        StepCase{"f7_from_100", "F7", text_fg, text_attr, 100, 0, 0x20},
        StepCase{"f7_from_127", "F7", text_fg, text_attr, 127, 128, 0xA0},
        StepCase{"f7_from_254", "F7", text_fg, text_attr, 254, 255, 0x1F},
        StepCase{"f7_from_255", "F7", text_fg, text_attr, 255, 0, 0x20},
        // F8, limit 16, under text_fg 9: 8 to 15 set bit 7.
        StepCase{"f8_from_0", "F8", text_bg, text_attr, 0, 1, 0x19},
        StepCase{"f8_from_7", "F8", text_bg, text_attr, 7, 8, 0x89},
        StepCase{"f8_from_14", "F8", text_bg, text_attr, 14, 15, 0xF9},
        StepCase{"f8_wraps_from_15", "F8", text_bg, text_attr, 15, 0, 0x09},
        StepCase{"f8_from_16", "F8", text_bg, text_attr, 16, 0, 0x09},
        StepCase{"f8_from_127", "F8", text_bg, text_attr, 127, 128, 0x09},
        StepCase{"f8_from_0xf0", "F8", text_bg, text_attr, 0xF0, 0xF1, 0x19},
        StepCase{"f8_from_255", "F8", text_bg, text_attr, 255, 0, 0x09}),
    case_name);

// A full cycle comes back to where it started and visits every number once.
struct Cycle {
  const char* key;
  std::uint16_t field;
  // Also the number of presses that brings the field back to 0; the highest value is limit - 1.
  int limit;
};

std::string label(const Cycle& c) { return c.key; }

class ColourCycle : public testing::TestWithParam<Cycle> {};

TEST_P(ColourCycle, VisitsEveryNumberBelowTheLimit) {
  const auto& c = GetParam();
  // All the numbers start at 0, so press i must give i, and the last one, where i equals the
  // limit, 0 again. For F6 that is 1 to 7 and then 0.
  CopyRun run(numbered_lines(30), "", with_colours({0x55, 0x66, 0, 0, 0, 0}));
  for (int i = 1; i <= c.limit; ++i) {
    run.more(c.key);
    EXPECT_EQ(run.byte(c.field), i % c.limit) << "after " << i << " steps";
  }
  // One colour call for each press and none from the start-up.
  EXPECT_EQ(run.pc().video().palette_calls().size(), std::size_t(c.limit));
}

// The bars' background stops at 7, so F6 cycles without setting bit 7 of the attribute; F8 runs on
// to 15 and sets it from 8 up.
INSTANTIATE_TEST_SUITE_P(Keys, ColourCycle,
                         testing::Values(Cycle{"F5", image::bar_fg, 16},
                                         Cycle{"F6", image::bar_bg, 8},
                                         Cycle{"F7", image::text_fg, 16},
                                         Cycle{"F8", image::text_bg, 16}),
                         label_name);

}  // namespace
}  // namespace mirald::test
