/*
 * Checks how parse_shot_args and parse_run_args turn argument lists into settings, and the exact
 * messages of the exceptions they throw for bad ones. Plain tests cover accepted command lines,
 * while tables of cases drive the parameterised suites. Both commands' error suites take the same
 * ErrorCase type, so a message can be required of one or of both. The label overloads make a text
 * for a case out of its own arguments, so cases need no name field.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/run_args.h"
#include "cli/shot_args.h"
#include "cli/usage_error.h"
#include "tests/support/case_name.h"

namespace mirald::test {

using namespace mirald::cli;

namespace {

using test::PrintTo;

// Only the copy is given, so each value here comes from the parser. An output not asked for is an
// optional without a value, which differs from an empty file name.
TEST(ShotArgs, Defaults) {
  ShotArgs shot = parse_shot_args(std::vector<std::string>{"COPY.COM"});
  EXPECT_EQ(shot.copy, "COPY.COM");
  EXPECT_TRUE(shot.script.empty());
  EXPECT_EQ(shot.format, Format::text);
  EXPECT_FALSE(shot.output.has_value());
  EXPECT_EQ(shot.budget, default_budget);
  EXPECT_FALSE(shot.bright_background);
  EXPECT_FALSE(shot.help);
  EXPECT_FALSE(shot.shared.printer_selected());
}

// Options stand on both sides of the copy, and values come both as the next argument and after
// "=", so neither position nor spelling may matter.
TEST(ShotArgs, EveryOptionInAnyOrder) {
  ShotArgs shot = parse_shot_args(std::vector<std::string>{
      "--keys", "Down F1", "--format=json", "--mono", "-o", "out.json", "COPY.COM", "--budget",
      "1000", "--keys=Esc", "--bright-background", "--drive", "B", "--no-mouse"});
  EXPECT_EQ(shot.copy, "COPY.COM");
  // Two --keys options add up in the order given: "Down F1" and then "Esc" make one script of
  // three keys. Down and F1 have no character, hence the 0 before their scan codes; Esc has
  // character 0x1B and scan code 1.
  std::vector<Token> script = {Key{0, 0x50}, Key{0, 0x3B}, Key{0x1B, 0x01}};
  EXPECT_EQ(shot.script, script);
  EXPECT_EQ(shot.format, Format::json);
  EXPECT_EQ(shot.output, "out.json");
  EXPECT_EQ(shot.budget, 1000u);
  EXPECT_TRUE(shot.bright_background);
  EXPECT_TRUE(shot.shared.mono);
  EXPECT_FALSE(shot.shared.mouse);
  EXPECT_EQ(shot.shared.drive, 'B');
}

TEST(ShotArgs, FormatNames) {
  for (auto [name, format] : {std::pair{"text", Format::text}, std::pair{"json", Format::json},
                              std::pair{"ansi", Format::ansi}, std::pair{"html", Format::html}})
    EXPECT_EQ(parse_shot_args(std::vector<std::string>{"X.COM", "--format", name}).format, format)
        << name;
}

// Asking for help lifts the need for a copy; without it, the same lack is the error "no copy
// named", as the table below shows for "--mono" alone.
TEST(ShotArgs, HelpNeedsNoCopy) {
  EXPECT_TRUE(parse_shot_args(std::vector<std::string>{"--help"}).help);
  EXPECT_TRUE(parse_shot_args(std::vector<std::string>{"-h"}).help);
}

// "Down" is a good key, so the message must quote the one bad word and not the whole script. An
// exception of another type is not caught here and fails the test.
TEST(ShotArgs, BadKeyIsAScriptError) {
  try {
    parse_shot_args(std::vector<std::string>{"X.COM", "--keys", "Down XYZ"});
    FAIL() << "accepted";
  } catch (const ScriptError& error) {
    EXPECT_EQ(std::string(error.what()), "unknown key 'XYZ'");
  }
}

// The message is compared whole, so a change of wording in the parser has to be made here too.
struct ErrorCase {
  std::vector<std::string> args;
  const char* message;
};

std::string label(const ErrorCase& c) { return name_of_text(joined(c.args)); }

class ShotArgsError : public ::testing::TestWithParam<ErrorCase> {};

// FAIL is reached only when the parser returns normally; a UsageError skips it and has its text
// compared.
TEST_P(ShotArgsError, IsAUsageError) {
  try {
    parse_shot_args(GetParam().args);
    FAIL() << "accepted";
  } catch (const UsageError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().message);
  }
}

// The value after --budget is taken as it stands: "-5" is refused as a number, not as an unknown
// option. The number of 23 digits is beyond 64 bits and must be refused rather than wrapped round.
// An empty "--output=" counts as a missing file name, reported under the short spelling.
INSTANTIATE_TEST_SUITE_P(
    Args, ShotArgsError,
    ::testing::Values(
        ErrorCase{{}, "no copy named"}, ErrorCase{{"--mono"}, "no copy named"},
        ErrorCase{{"A.COM", "B.COM"}, "unexpected argument 'B.COM'"},
        ErrorCase{{"A.COM", "--colour"}, "unknown option '--colour'"},
        ErrorCase{{"A.COM", "--format", "png"}, "unknown format 'png' (text, json, ansi or html)"},
        ErrorCase{{"A.COM", "--format"}, "option '--format' needs a value"},
        ErrorCase{{"A.COM", "--keys"}, "option '--keys' needs a value"},
        ErrorCase{{"A.COM", "-o"}, "option '-o' needs a value"},
        ErrorCase{{"A.COM", "--output="}, "-o needs a file name"},
        ErrorCase{{"A.COM", "--budget", "0"}, "--budget needs a positive whole number, not '0'"},
        ErrorCase{{"A.COM", "--budget", "-5"}, "--budget needs a positive whole number, not '-5'"},
        ErrorCase{{"A.COM", "--budget", "1e6"},
                  "--budget needs a positive whole number, not '1e6'"},
        ErrorCase{{"A.COM", "--budget", "99999999999999999999999"},
                  "--budget needs a positive whole number, not '99999999999999999999999'"},
        ErrorCase{{"A.COM", "--drive", "?"}, "--drive needs one letter from A to Z, not '?'"}),
    label_name);

TEST(RunArgs, DefaultsAndOptions) {
  RunArgs plain = parse_run_args(std::vector<std::string>{"COPY.COM"});
  EXPECT_EQ(plain.copy, "COPY.COM");
  EXPECT_FALSE(plain.bright_background);
  EXPECT_TRUE(plain.shared.mouse);
  EXPECT_FALSE(plain.mouse_motion);
  // No value here is also what "--colours=auto" gives in the table below.
  EXPECT_EQ(plain.colours, std::nullopt);
  EXPECT_FALSE(plain.shared.read_only);

  RunArgs run = parse_run_args(
      std::vector<std::string>{"--bright-background", "COPY.COM", "--mono", "--printer", "p"});
  EXPECT_TRUE(run.bright_background);
  EXPECT_TRUE(run.shared.mono);
  EXPECT_TRUE(run.shared.printer_selected());
}

struct ColoursCase {
  const char* value;
  std::optional<terminal::ColourDepth> depth;
};

std::string label(const ColoursCase& c) { return name_of_text(c.value); }

class RunColours : public ::testing::TestWithParam<ColoursCase> {};

// The two flags go along with each depth, which shows that --colours leaves them as they were set.
TEST_P(RunColours, NameTheDepth) {
  RunArgs run = parse_run_args(std::vector<std::string>{
      "COPY.COM", "--mouse-motion", "--read-only", std::string("--colours=") + GetParam().value});
  EXPECT_EQ(run.colours, GetParam().depth);
  EXPECT_TRUE(run.mouse_motion);
  EXPECT_TRUE(run.shared.read_only);
}

INSTANTIATE_TEST_SUITE_P(Values, RunColours,
                         ::testing::Values(ColoursCase{"auto", std::nullopt},
                                           ColoursCase{"none", terminal::ColourDepth::none},
                                           ColoursCase{"16", terminal::ColourDepth::sixteen},
                                           ColoursCase{"256", terminal::ColourDepth::many},
                                           ColoursCase{"truecolor",
                                                       terminal::ColourDepth::truecolor}),
                         label_name);

// A fixture of its own lets the same case type be instantiated with the messages of run.
class RunArgsError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RunArgsError, IsAUsageError) {
  try {
    parse_run_args(GetParam().args);
    FAIL() << "accepted";
  } catch (const UsageError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().message);
  }
}

// --keys is an option of shot, so run must call it unknown, and do so before it takes "Esc" for a
// second copy. A flag such as --mouse-motion refuses a value instead of ignoring it.
INSTANTIATE_TEST_SUITE_P(
    Args, RunArgsError,
    ::testing::Values(ErrorCase{{}, "no copy named"},
                      ErrorCase{{"A.COM", "B.COM"}, "unexpected argument 'B.COM'"},
                      ErrorCase{{"A.COM", "--keys", "Esc"}, "unknown option '--keys'"},
                      ErrorCase{{"A.COM", "--colours"}, "option '--colours' needs a value"},
                      ErrorCase{{"A.COM", "--colours", "mono"},
                                "unknown colour depth 'mono' (auto, none, 16, 256 or truecolor)"},
                      ErrorCase{{"A.COM", "--mouse-motion=yes"},
                                "option '--mouse-motion' takes no value"}),
    label_name);

}  // namespace
}  // namespace mirald::test
