#include "cli/option_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/usage_error.h"

namespace mirald::test {

using namespace mirald::cli;

namespace {

// A table of one option of each kind that records what it was given.
struct Recorder {
  std::vector<std::string> taken;
  OptionTable table{
      {"--output", "-o", Option::Takes::value,
       [this](const std::string& v) { taken.push_back("output=" + v); }},
      {"--quiet",
       {},
       Option::Takes::nothing,
       [this](const std::string&) { taken.push_back("quiet"); }},
      {"--tabs",
       {},
       Option::Takes::attached_value,
       [this](const std::string& v) { taken.push_back("tabs=" + v); }},
  };
  CommandLine scan(const std::vector<std::string>& args) { return scan_options(args, table); }
};

struct ScanCase {
  std::vector<std::string> args;
  std::vector<std::string> taken;
  std::vector<std::string> operands;
  bool help = false;
};

class Scan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(Scan, TakesOptionsAndOperandsInAnyOrder) {
  Recorder r;
  const CommandLine line = r.scan(GetParam().args);
  EXPECT_EQ(r.taken, GetParam().taken);
  EXPECT_EQ(line.operands, GetParam().operands);
  EXPECT_EQ(line.help, GetParam().help);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Scan,
    ::testing::Values(ScanCase{{}, {}, {}},
                      ScanCase{{"A", "--output", "x", "B"}, {"output=x"}, {"A", "B"}},
                      ScanCase{{"--output=x=y"}, {"output=x=y"}, {}},
                      ScanCase{{"--output="}, {"output="}, {}},
                      ScanCase{{"-o", "x", "-o=y"}, {"output=x", "output=y"}, {}},
                      // A separate value is taken whatever it looks like.
                      ScanCase{{"-o", "--quiet"}, {"output=--quiet"}, {}},
                      ScanCase{{"-o", "-"}, {"output=-"}, {}}, ScanCase{{"-", ""}, {}, {"-", ""}},
                      ScanCase{{"A", "--quiet", "--help"}, {"quiet"}, {"A"}, true},
                      ScanCase{{"-h"}, {}, {}, true},
                      // An attached value comes only after '='.
                      ScanCase{{"--tabs", "4"}, {"tabs="}, {"4"}},
                      ScanCase{{"--tabs=4", "A"}, {"tabs=4"}, {"A"}}));

struct FaultCase {
  std::vector<std::string> args;
  const char* message;
};

class ScanFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ScanFault, IsAUsageError) {
  Recorder r;
  try {
    r.scan(GetParam().args);
    FAIL() << "accepted";
  } catch (const UsageError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScanFault,
    ::testing::Values(FaultCase{{"--loud"}, "unknown option '--loud'"},
                      FaultCase{{"--loud=3"}, "unknown option '--loud=3'"},
                      FaultCase{{"--out", "x"}, "unknown option '--out'"},
                      FaultCase{{"-q"}, "unknown option '-q'"},
                      FaultCase{{"A", "--output"}, "option '--output' needs a value"},
                      FaultCase{{"-o"}, "option '-o' needs a value"},
                      FaultCase{{"--quiet=yes"}, "option '--quiet' takes no value"}));

TEST(SingleOperand, IsTheOneGiven) {
  EXPECT_EQ((CommandLine{false, {"A"}}.single_operand("none")), "A");
  EXPECT_EQ((CommandLine{true, {}}.single_operand("none")), "");
  EXPECT_THROW((CommandLine{false, {}}.single_operand("none")), UsageError);
  try {
    CommandLine{true, {"A", "B"}}.single_operand("none");
    FAIL() << "accepted";
  } catch (const UsageError& error) {
    EXPECT_EQ(std::string(error.what()), "unexpected argument 'B'");
  }
}

}  // namespace
}  // namespace mirald::test
