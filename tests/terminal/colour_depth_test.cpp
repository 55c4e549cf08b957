/*
 * Checks the two ways to a colour depth: from the values of TERM and COLORTERM, which are handed
 * over as arguments, and from the text of an option. The first runs over a table with one test per
 * row, the second over a short list of accepted and refused words.
 */
#include "terminal/colour_depth.h"

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

namespace mirald::test {

using namespace mirald::terminal;

namespace {

using test::PrintTo;

struct DepthCase {
  const char* name;
  const char* term;
  const char* colorterm;
  terminal::ColourDepth depth;
};

class ColourDepthOf : public testing::TestWithParam<DepthCase> {};

TEST_P(ColourDepthOf, FollowsTerminfoAndTheEnvironment) {
  EXPECT_EQ(colour_depth(GetParam().term, GetParam().colorterm), GetParam().depth);
}

using enum terminal::ColourDepth;

// COLORTERM can raise a depth but not lower it: "yes" lifts xterm from eight to sixteen and leaves
// xterm-256color at many. A terminal without colours stays at none even with "truecolor". For an
// unknown terminal the ending of its name decides, and eight is the fallback.
const DepthCase depth_cases[] = {
    {"xterm_256color", "xterm-256color", "", many},
    {"tmux_256color", "tmux-256color", "", many},
    {"xterm_16color", "xterm-16color", "", sixteen},
    {"plain_xterm_has_eight", "xterm", "", eight},
    {"linux_console", "linux", "", eight},
    {"screen", "screen", "", eight},
    {"colorterm_truecolor", "xterm-256color", "truecolor", truecolor},
    {"colorterm_24bit", "xterm", "24bit", truecolor},
    {"colorterm_other_value_at_least_16", "xterm", "yes", sixteen},
    {"colorterm_does_not_lower_256", "xterm-256color", "yes", many},
    {"no_term", "", "", eight},
    {"dumb", "dumb", "", none},
    {"dumb_whatever_colorterm_says", "dumb", "truecolor", none},
    {"vt100_has_no_colours", "vt100", "", none},
    {"vt220_has_no_colours", "vt220", "", none},
    {"unknown_with_256_in_its_name", "no-such-terminal-256color", "", many},
    {"unknown_direct", "no-such-terminal-direct", "", truecolor},
    {"unknown", "no-such-terminal", "", eight},
};

INSTANTIATE_TEST_SUITE_P(Terminals, ColourDepthOf, testing::ValuesIn(depth_cases), case_name);

TEST(ColourDepthNamed, TakesTheValuesOfTheOption) {
  using Named = std::optional<std::optional<ColourDepth>>;
  // The outer optional says whether the word is accepted, the inner one whether it fixes a depth.
  // "auto" is accepted without fixing one, which must stay distinct from the plain nullopt of a
  // refused word.
  EXPECT_EQ(colour_depth_named("auto"), Named(std::optional<ColourDepth>()));
  EXPECT_EQ(colour_depth_named("none"), Named(none));
  EXPECT_EQ(colour_depth_named("16"), Named(sixteen));
  EXPECT_EQ(colour_depth_named("256"), Named(many));
  EXPECT_EQ(colour_depth_named("truecolor"), Named(truecolor));
  // The match is exact and case counts; "24bit" is a value for COLORTERM but not for the option.
  for (const char* bad : {"", "8", "24bit", "Auto", "mono"})
    EXPECT_EQ(colour_depth_named(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace mirald::test
