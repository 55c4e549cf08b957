/*
 * Checks how a command line is split into options and operands, which complaints a bad one raises,
 * and how the options are listed as help. Scanning goes through Recorder, whose table notes the
 * values it is given, so one comparison shows both what was taken and in which order. Accepted and
 * refused lines form two parameterised suites.
 */
#include "cli/option_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/usage_error.h"
#include "tests/support/case_name.h"

namespace mirald::test {

using namespace mirald::cli;

namespace {

using test::PrintTo;

// A table of one option of each kind that records what it was given.
struct Recorder {
  // Holds one "name=value" entry per action run, in the order of the command line.
  std::vector<std::string> taken;
  // The actions capture this, so a Recorder must stay where it was built: the table of a copy
  // would still write into the original's taken.
  OptionTable table{
      {"--output", "-o", Option::Takes::value, "FILE", "where it goes",
       [this](const std::string& v) { taken.push_back("output=" + v); }},
      {"--quiet",
       "-q",
       Option::Takes::nothing,
       {},
       "says less",
       [this](const std::string&) { taken.push_back("quiet"); }},
      {"--tabs",
       {},
       Option::Takes::attached_value,
       "N",
       "tab stops",
       [this](const std::string& v) { taken.push_back("tabs=" + v); }},
      {"--tag",
       {},
       Option::Takes::values,
       "WORD",
       "one more tag",
       [this](const std::string& v) { taken.push_back("tag=" + v); }},
  };
  CommandLine scan(const std::vector<std::string>& args) { return scan_options(args, table); }
};

struct ScanCase {
  std::vector<std::string> args;
  std::vector<std::string> taken;
  std::vector<std::string> operands;
  bool help = false;
};

std::string label(const ScanCase& c) { return name_of_text(joined(c.args)); }

class Scan : public ::testing::TestWithParam<ScanCase> {};

TEST_P(Scan, TakesOptionsAndOperandsInAnyOrder) {
  Recorder r;
  const CommandLine line = r.scan(GetParam().args);
  EXPECT_EQ(r.taken, GetParam().taken);
  EXPECT_EQ(line.operands, GetParam().operands);
  EXPECT_EQ(line.help, GetParam().help);
}

// A long option splits at its first '=', so "--output=x=y" gives "x=y", and "--output=" gives an
// empty value rather than a missing one. A short option's value starts right after the letter, so
// "-o=y" gives "=y". "--tabs 4" runs the action with an empty value and leaves "4" as an operand.
INSTANTIATE_TEST_SUITE_P(
    Lines, Scan,
    ::testing::Values(
        ScanCase{{}, {}, {}}, ScanCase{{"A", "--output", "x", "B"}, {"output=x"}, {"A", "B"}},
        ScanCase{{"--output=x=y"}, {"output=x=y"}, {}}, ScanCase{{"--output="}, {"output="}, {}},
        // A short option's value may follow it at once, as getopt takes it.
        ScanCase{{"-ox.com", "A"}, {"output=x.com"}, {"A"}}, ScanCase{{"-o=y"}, {"output==y"}, {}},
        ScanCase{{"-o", "x", "--tag", "a", "--tag=b"}, {"output=x", "tag=a", "tag=b"}, {}},
        // "--" ends the options: what follows is an operand, whatever it looks like.
        ScanCase{{"--quiet", "--", "-x.txt", "--help", "--", "-o"},
                 {"quiet"},
                 {"-x.txt", "--help", "--", "-o"}},
        ScanCase{{"A", "--"}, {}, {"A"}},
        // A separate value is taken whatever it looks like.
        ScanCase{{"-o", "--quiet"}, {"output=--quiet"}, {}},
        ScanCase{{"-o", "-"}, {"output=-"}, {}}, ScanCase{{"-", ""}, {}, {"-", ""}},
        ScanCase{{"A", "--quiet", "--help"}, {"quiet"}, {"A"}, true},
        ScanCase{{"-h"}, {}, {}, true},
        // An attached value comes only after '='.
        ScanCase{{"--tabs", "4"}, {"tabs="}, {"4"}},
        ScanCase{{"--tabs=4", "A"}, {"tabs=4"}, {"A"}}),
    label_name);

struct FaultCase {
  std::vector<std::string> args;
  const char* message;
};

std::string label(const FaultCase& c) { return name_of_text(joined(c.args)); }

class ScanFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ScanFault, IsAUsageError) {
  Recorder r;
  try {
    r.scan(GetParam().args);
    // FAIL records the failure and returns from the test, so the handler below sees just what scan
    // threw.
    FAIL() << "accepted";
  } catch (const UsageError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().message);
  }
}

// A repeated option is named by its long form even when typed as "-oa -ob", but a missing value
// quotes the option as typed, "-o". Long names must match in full: "--out" is no short way to
// write "--output". "-qx" is unknown as a whole, because --quiet takes no value that could follow
// its letter.
INSTANTIATE_TEST_SUITE_P(
    Lines, ScanFault,
    ::testing::Values(FaultCase{{"--loud"}, "unknown option '--loud'"},
                      FaultCase{{"--loud=3"}, "unknown option '--loud=3'"},
                      FaultCase{{"--out", "x"}, "unknown option '--out'"},
                      FaultCase{{"-x"}, "unknown option '-x'"},
                      FaultCase{{"-qx"}, "unknown option '-qx'"},
                      FaultCase{{"-o", "a", "--output=b"},
                                "option '--output' given more than once; it takes one value"},
                      FaultCase{{"-oa", "-ob"},
                                "option '--output' given more than once; it takes one value"},
                      FaultCase{{"--tabs", "--tabs=2"},
                                "option '--tabs' given more than once; it takes one value"},
                      FaultCase{{"A", "--output"}, "option '--output' needs a value"},
                      FaultCase{{"-o"}, "option '-o' needs a value"},
                      FaultCase{{"--quiet=yes"}, "option '--quiet' takes no value"}),
    label_name);

// The scanner's own "--help", "-h" and "--" count as options although the table lacks them. A lone
// "-" and an empty string do not, which agrees with their being operands in a scan.
TEST(NamesAnOption, KnowsTheTableAndTheScannersOwn) {
  Recorder r;
  for (const char* arg :
       {"--output", "--output=x", "-o", "-ox", "--quiet", "-q", "--tabs=4", "--help", "-h", "--"})
    EXPECT_TRUE(names_an_option(arg, r.table)) << arg;
  for (const char* arg : {"--frob", "-x", "-qx", "--out", "-", "A.COM", ""})
    EXPECT_FALSE(names_an_option(arg, r.table)) << arg;
}

// An option without a short form is indented so that the long names line up, an optional attached
// value shows as [=N], and the --help line is added after those of the table.
TEST(HelpText, GivesEachOptionOneLine) {
  Recorder r;
  EXPECT_EQ(help_text("usage: x [options]\n", r.table),
            "usage: x [options]\n"
            "options:\n"
            "  -o, --output FILE  where it goes\n"
            "  -q, --quiet        says less\n"
            "      --tabs[=N]     tab stops\n"
            "      --tag WORD     one more tag\n"
            "  -h, --help         this help\n");
}

TEST(SingleOperand, IsTheOneGiven) {
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((CommandLine{false, {"A"}}.single_operand("none")), "A");
  // When help was asked for, a missing operand gives an empty string instead of an error; a
  // surplus one is still refused, as the last case shows.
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
