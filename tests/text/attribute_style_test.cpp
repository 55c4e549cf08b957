/*
 * Checks cell_style() against a table of attribute bytes, once for the colour adapter and once for
 * the monochrome one. Each row holds the three arguments and the style expected from them, and a
 * single parameterised test runs them all. Pairs of rows that differ only in the bright background
 * flag pin down the two meanings of bit 7.
 */
#include "text/attribute_style.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/case_name.h"

namespace mirald::test {
namespace {

using test::PrintTo;

// `style` is filled by position in the tables below: foreground, background, blink, underline.
struct StyleCase {
  std::uint8_t attr;
  bool mono;
  bool bright_background;
  CellStyle style;
};

// "Attr9F" or, with bit 7 as a bright background, "Attr9FBright".
std::string label(const StyleCase& c) {
  // The longest text, "Attr9FBright", takes 13 bytes with its end. The suffix keeps apart two rows
  // with the same attribute, as gtest needs distinct names within a suite; `mono` is left out
  // because each suite has one value of it.
  char name[16];
  std::snprintf(name, sizeof name, "Attr%02X%s", c.attr, c.bright_background ? "Bright" : "");
  return name;
}

class CellStyleOf : public ::testing::TestWithParam<StyleCase> {};

TEST_P(CellStyleOf, MatchesTheAdapter) {
  const StyleCase& c = GetParam();
  CellStyle got = cell_style(c.attr, c.mono, c.bright_background);
  // The fields are compared one by one, so that a failure tells which of them differs.
  EXPECT_EQ(got.fg, c.style.fg);
  EXPECT_EQ(got.bg, c.style.bg);
  EXPECT_EQ(got.blink, c.style.blink);
  EXPECT_EQ(got.underline, c.style.underline);
}

// The high digit is the background and the low one the foreground: 0x1E is 14 on 1. 0x9F blinks on
// 1 when bit 7 means blinking, and stands still on 9 when it brightens the background.
INSTANTIATE_TEST_SUITE_P(Colour, CellStyleOf,
                         ::testing::Values(StyleCase{0x07, false, false, {7, 0, false, false}},
                                           StyleCase{0x1E, false, false, {14, 1, false, false}},
                                           StyleCase{0x4F, false, false, {15, 4, false, false}},
                                           StyleCase{0x01, false, false, {1, 0, false, false}},
                                           StyleCase{0x9F, false, false, {15, 1, true, false}},
                                           StyleCase{0xF0, false, false, {0, 7, true, false}},
                                           StyleCase{0x9F, false, true, {15, 9, false, false}},
                                           StyleCase{0xF0, false, true, {0, 15, false, false}},
                                           StyleCase{0x00, false, false, {0, 0, false, false}}),
                         label_name);

// Background numbers other than that of the reverse look are dropped, so 0x4E is plain bright text
// on black. 0x78 stays black on grey despite its intense bit, and 0x80 and 0x88 stay hidden
// without blinking.
INSTANTIATE_TEST_SUITE_P(Mono, CellStyleOf,
                         ::testing::Values(StyleCase{0x07, true, false, {7, 0, false, false}},
                                           StyleCase{0x0F, true, false, {15, 0, false, false}},
                                           StyleCase{0x01, true, false, {7, 0, false, true}},
                                           StyleCase{0x09, true, false, {15, 0, false, true}},
                                           StyleCase{0x70, true, false, {0, 7, false, false}},
                                           StyleCase{0x78, true, false, {0, 7, false, false}},
                                           StyleCase{0xF0, true, false, {0, 7, true, false}},
                                           StyleCase{0xF0, true, true, {0, 15, false, false}},
                                           StyleCase{0x87, true, false, {7, 0, true, false}},
                                           StyleCase{0x87, true, true, {7, 0, false, false}},
                                           StyleCase{0x00, true, false, {0, 0, false, false}},
                                           StyleCase{0x08, true, false, {0, 0, false, false}},
                                           StyleCase{0x80, true, false, {0, 0, false, false}},
                                           StyleCase{0x88, true, false, {0, 0, false, false}},
                                           StyleCase{0x1F, true, false, {15, 0, false, false}},
                                           StyleCase{0x4E, true, false, {15, 0, false, false}}),
                         label_name);

}  // namespace
}  // namespace mirald::test
