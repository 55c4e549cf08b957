/*
 * Checks the readers for colour options: a single colour, a foreground and background pair, and
 * the six setting bytes in hexadecimal. Each reader has a table of accepted inputs with their
 * values and a table of inputs that must throw MakeError. The pair cases also pass the highest
 * background allowed, which varies by case.
 */
#include "maker/colour_parsing.h"

#include <gtest/gtest.h>

#include "maker/make_error.h"
#include "tests/support/case_name.h"

namespace mirald::test {

using namespace mirald::maker;

namespace {

using test::PrintTo;

struct Colour {
  const char* text;
  int number;
};

class ColourName : public testing::TestWithParam<Colour> {};

TEST_P(ColourName, GivesItsNumber) { EXPECT_EQ(parse_colour(GetParam().text), GetParam().number); }

// Names are read in either case, and a leading zero is allowed: "07" is 7.
INSTANTIATE_TEST_SUITE_P(
    Colours, ColourName,
    testing::Values(Colour{"black", 0}, Colour{"blue", 1}, Colour{"green", 2}, Colour{"cyan", 3},
                    Colour{"red", 4}, Colour{"magenta", 5}, Colour{"brown", 6},
                    Colour{"lightgray", 7}, Colour{"darkgray", 8}, Colour{"lightblue", 9},
                    Colour{"lightgreen", 10}, Colour{"lightcyan", 11}, Colour{"lightred", 12},
                    Colour{"lightmagenta", 13}, Colour{"yellow", 14}, Colour{"white", 15},
                    Colour{"WHITE", 15}, Colour{"LightCyan", 11}, Colour{"0", 0}, Colour{"15", 15},
                    Colour{"07", 7}, Colour{"9", 9}),
    text_name);

class BadColour : public testing::TestWithParam<const char*> {};

TEST_P(BadColour, IsRefused) { EXPECT_THROW(parse_colour(GetParam()), MakeError); }

// Numbers must be bare digits up to 15: signs, blanks, a hex prefix and a decimal point are
// refused. Names must match whole, so "light" and "whitey" fail.
INSTANTIATE_TEST_SUITE_P(Colours, BadColour,
                         testing::Values("", "16", "255", "-1", "+3", " 3", "3 ", "0x0F", "grey",
                                         "lightgrey", "whitey", "light", "1.5"),
                         text_name);

struct Pair {
  const char* text;
  // Bounds the background alone: "yellow,red" passes with a limit of 7 although its foreground is
  // 14.
  std::uint8_t max_bg;
  ColourPair pair;
};

class ColourPairs : public testing::TestWithParam<Pair> {};

TEST_P(ColourPairs, ReadForegroundThenBackground) {
  EXPECT_EQ(parse_colour_pair(GetParam().text, GetParam().max_bg), GetParam().pair);
}

INSTANTIATE_TEST_SUITE_P(Pairs, ColourPairs,
                         testing::Values(Pair{"15,0", 15, {15, 0}}, Pair{"yellow,red", 7, {14, 4}},
                                         Pair{"black,white", 15, {0, 15}},
                                         Pair{"1,lightgray", 7, {1, 7}}),
                         text_name);

struct BadPairCase {
  const char* text;
  std::uint8_t max_bg;
};

class BadPair : public testing::TestWithParam<BadPairCase> {};

TEST_P(BadPair, IsRefused) {
  EXPECT_THROW(parse_colour_pair(GetParam().text, GetParam().max_bg), MakeError);
}

// The background limit holds for names as for numbers: with a limit of 7, both "1,8" and
// "1,darkgray" (8) fail. The other cases break the form of two colours with one comma, or the
// foreground's own limit of 15.
INSTANTIATE_TEST_SUITE_P(Pairs, BadPair,
                         testing::Values(BadPairCase{"15", 15}, BadPairCase{"15;0", 15},
                                         BadPairCase{",0", 15}, BadPairCase{"1,", 15},
                                         BadPairCase{"1,2,3", 15}, BadPairCase{"1,8", 7},
                                         BadPairCase{"1,darkgray", 7}, BadPairCase{"16,0", 15}),
                         text_name);

TEST(SettingsHex, GivesTheBytesInOrder) {
  // Twelve digits make six bytes, two digits each with the high one first, in capitals or small
  // letters.
  EXPECT_EQ(parse_settings_hex("0F4E000F400E"), (ColourBytes{0x0F, 0x4E, 0x00, 0x0F, 0x40, 0x0E}));
  EXPECT_EQ(parse_settings_hex("ffa0b1c2d3e4"), (ColourBytes{0xFF, 0xA0, 0xB1, 0xC2, 0xD3, 0xE4}));
}

class BadSettings : public testing::TestWithParam<const char*> {};

TEST_P(BadSettings, AreRefused) { EXPECT_THROW(parse_settings_hex(GetParam()), MakeError); }

// The first three have the wrong number of digits. The last four are twelve characters long, so
// only the check of each character can refuse them.
INSTANTIATE_TEST_SUITE_P(Settings, BadSettings,
                         testing::Values("", "0F4E000F400", "0F4E000F400E0", "0F4E000F400G",
                                         "0x4E000F400E", " F4E000F400E", "0F4E-00F400E"),
                         text_name);

}  // namespace
}  // namespace mirald::test
