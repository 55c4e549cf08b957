#include "terminal/colour_depth.h"

#include <gtest/gtest.h>

namespace mirald::test {

using namespace mirald::terminal;

namespace {

struct DepthCase {
  const char* name;
  const char* term;
  const char* colorterm;
  int colours;
};

std::ostream& operator<<(std::ostream& os, const DepthCase& c) { return os << c.name; }

class ColourDepth : public testing::TestWithParam<DepthCase> {};

TEST_P(ColourDepth, FollowsTerminfoAndTheEnvironment) {
  EXPECT_EQ(colour_count(GetParam().term, GetParam().colorterm), GetParam().colours);
}

const DepthCase depth_cases[] = {
    {"xterm_256color", "xterm-256color", "", 16},
    {"tmux_256color", "tmux-256color", "", 16},
    {"plain_xterm_has_eight", "xterm", "", 8},
    {"linux_console", "linux", "", 8},
    {"screen", "screen", "", 8},
    {"colorterm_wins", "xterm", "truecolor", 16},
    {"no_term", "", "", 8},
    {"dumb", "dumb", "", 8},
    {"unknown_with_256_in_its_name", "no-such-terminal-256color", "", 16},
    {"unknown", "no-such-terminal", "", 8},
};

INSTANTIATE_TEST_SUITE_P(Terminals, ColourDepth, testing::ValuesIn(depth_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace mirald::test
