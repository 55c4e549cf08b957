/*
 * Covers the options that commands share, from the argument list to the settings of the emulated
 * PC. The tests register the options in an OptionTable tied to a SharedOptions, let scan_options
 * fill it, and read the result, mostly through pc_options, which combines the options with the
 * path of the copy. Accepted values are checked by a table of predicates, refused ones by a table
 * of exact UsageError messages. The last test covers split_blanks, which follows the same rule as
 * --print-command.
 */
#include "cli/shared_options.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/option_scanner.h"
#include "cli/split_blanks.h"
#include "cli/usage_error.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {

using namespace mirald::cli;

namespace {

using test::PrintTo;

// Scans with the shared options alone, as a command adds them to its own.
SharedOptions parse(const std::vector<std::string>& args) {
  // The scan writes into options through the table, so the options must be registered before the
  // scan and options must stay alive during it.
  SharedOptions options;
  OptionTable table;
  add_shared_options(table, options);
  // Without this check a stray word in a case would be dropped unseen, and the case could still
  // pass.
  if (!scan_options(args, table).operands.empty()) throw UsageError("not an option");
  return options;
}

TEST(SharedOptions, Defaults) {
  SharedOptions options = parse({});
  PcOptions pc = options.pc_options("COPY.COM");
  EXPECT_FALSE(pc.mono);
  EXPECT_TRUE(pc.mouse);
  EXPECT_EQ(pc.drive, 'C');
  EXPECT_EQ(pc.dir, ".");
  // 32 << 20 is 33554432 bytes, or 32 MiB.
  EXPECT_EQ(pc.disk_space, std::uintmax_t{32} << 20);
  EXPECT_FALSE(pc.read_only);
  EXPECT_FALSE(options.printer_selected());
}

// The copy's own directory, wherever the user stands, unless --dir names one.
TEST(SharedOptions, TheCopysDirectoryIsItsCurrentDirectory) {
  // The directory is taken from the path as written, and none of these copies has to exist. A bare
  // file name gives "." and not an empty path.
  EXPECT_EQ(parse({}).pc_options("../A/NOTES.COM").dir, "../A");
  EXPECT_EQ(parse({}).pc_options("/srv/docs/NOTES.COM").dir, "/srv/docs");
  EXPECT_EQ(parse({}).pc_options("NOTES.COM").dir, ".");
  EXPECT_EQ(parse({"--dir", "/"}).pc_options("../A/NOTES.COM").dir, "/");
}

// std::function gives the different lambdas of the table one common type. The text in what is
// shown when the predicate does not hold.
struct OptionCase {
  std::vector<std::string> args;
  std::function<bool(const SharedOptions&)> holds;
  const char* what;
};

std::string label(const OptionCase& c) { return name_of_text(joined(c.args)); }

class SharedOption : public ::testing::TestWithParam<OptionCase> {};

TEST_P(SharedOption, SetsWhatItNames) {
  EXPECT_TRUE(GetParam().holds(parse(GetParam().args))) << GetParam().what;
}

// The mouse is on by default, so --mouse is tested after --no-mouse; alone it would pass without
// having any effect. The sizes include both ends of the range: 0, and 1024G, which is 2^10 * 2^30
// = 2^40 bytes. That case shifts a uintmax_t because 1 << 40 does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Options, SharedOption,
    ::testing::Values(
        OptionCase{{"--mono"}, [](auto& o) { return o.pc_options("COPY.COM").mono; }, "mono"},
        OptionCase{
            {"--no-mouse"}, [](auto& o) { return !o.pc_options("COPY.COM").mouse; }, "no mouse"},
        OptionCase{{"--no-mouse", "--mouse"},
                   [](auto& o) { return o.pc_options("COPY.COM").mouse; },
                   "the last mouse option wins"},
        OptionCase{{"--drive", "a"},
                   [](auto& o) { return o.pc_options("COPY.COM").drive == 'A'; },
                   "lower-case drive"},
        OptionCase{{"--drive=Z"},
                   [](auto& o) { return o.pc_options("COPY.COM").drive == 'Z'; },
                   "drive with ="},
        OptionCase{
            {"--dir", "/"}, [](auto& o) { return o.pc_options("COPY.COM").dir == "/"; }, "dir"},
        OptionCase{{"--read-only"},
                   [](auto& o) { return o.pc_options("COPY.COM").read_only; },
                   "read-only"},
        OptionCase{{"--disk-space", "0"},
                   [](auto& o) { return o.pc_options("COPY.COM").disk_space == 0; },
                   "a full disk"},
        OptionCase{{"--disk-space=1500"},
                   [](auto& o) { return o.pc_options("COPY.COM").disk_space == 1500; },
                   "disk space in bytes"},
        OptionCase{{"--disk-space", "64k"},
                   [](auto& o) { return o.pc_options("COPY.COM").disk_space == 64 * 1024; },
                   "disk space in KiB"},
        OptionCase{{"--disk-space", "3M"},
                   [](auto& o) { return o.pc_options("COPY.COM").disk_space == 3 << 20; },
                   "disk space in MiB"},
        OptionCase{
            {"--disk-space", "1024G"},
            [](auto& o) { return o.pc_options("COPY.COM").disk_space == std::uintmax_t{1} << 40; },
            "the largest disk space"},
        OptionCase{{"--printer", "out.prn"},
                   [](auto& o) { return o.printer_file == "out.prn" && o.printer_selected(); },
                   "printer file selects the printer"},
        OptionCase{{"--print-command", "  lpr -P  office "},
                   [](auto& o) {
                     // The blanks at both ends and the double blank before "office" must not
                     // produce empty words.
                     return o.print_command == std::vector<std::string>{"lpr", "-P", "office"} &&
                            o.printer_selected();
                   },
                   "print command split on blanks selects the printer"},
        OptionCase{{"--print-command=cat"},
                   [](auto& o) { return o.print_command == std::vector<std::string>{"cat"}; },
                   "print command with ="}),
    label_name);

struct ErrorCase {
  std::vector<std::string> args;
  const char* message;
};

std::string label(const ErrorCase& c) { return name_of_text(joined(c.args)); }

class SharedOptionError : public ::testing::TestWithParam<ErrorCase> {};

// A macro and not a constant, because adjacent literals join at compile time: DISK_SPACE_ERROR
// "'2T'" becomes one string that a const char* can point at.
#define DISK_SPACE_ERROR \
  "--disk-space needs a size in bytes, or with K, M or G after it, up to 1024G, not "

TEST_P(SharedOptionError, IsAUsageError) {
  try {
    parse(GetParam().args);
    FAIL() << "accepted";
  } catch (const UsageError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().message);
  }
}

// An option that ends the line has no value at all and is reported as needing one. "--drive=" does
// have a value, the empty string, so it gets the message about letters with '' in it. "-1" is
// taken as a value too, although it starts with a dash. 1025G lies just above the limit, and
// /dev/null exists without being a directory.
INSTANTIATE_TEST_SUITE_P(
    Options, SharedOptionError,
    ::testing::Values(
        ErrorCase{{"--drive"}, "option '--drive' needs a value"},
        ErrorCase{{"--drive", "CD"}, "--drive needs one letter from A to Z, not 'CD'"},
        ErrorCase{{"--drive", "1"}, "--drive needs one letter from A to Z, not '1'"},
        ErrorCase{{"--drive="}, "--drive needs one letter from A to Z, not ''"},
        ErrorCase{{"--dir", "/no/such/dir"}, "--dir: '/no/such/dir' is not a directory"},
        ErrorCase{{"--dir", "/dev/null"}, "--dir: '/dev/null' is not a directory"},
        ErrorCase{{"--disk-space"}, "option '--disk-space' needs a value"},
        ErrorCase{{"--disk-space", "-1"}, DISK_SPACE_ERROR "'-1'"},
        ErrorCase{{"--disk-space", "1025G"}, DISK_SPACE_ERROR "'1025G'"},
        ErrorCase{{"--disk-space", "2T"}, DISK_SPACE_ERROR "'2T'"},
        ErrorCase{{"--disk-space", "12MB"}, DISK_SPACE_ERROR "'12MB'"},
        ErrorCase{{"--disk-space="}, DISK_SPACE_ERROR "''"},
        ErrorCase{{"--printer"}, "option '--printer' needs a value"},
        ErrorCase{{"--printer="}, "--printer needs a file name"},
        ErrorCase{{"--print-command", "  "}, "--print-command needs a command"}),
    label_name);

// --monochrome and --drivex begin with the names of shared options, so a scanner that matched just
// the first letters would fail here.
TEST(SharedOptions, TakeNoOtherOption) {
  for (const char* other : {"--keys", "--monochrome", "--drivex"}) {
    SharedOptions options;
    OptionTable table;
    add_shared_options(table, options);
    EXPECT_THROW(scan_options(std::vector<std::string>{other}, table), UsageError) << other;
  }
}

// parse() throws when it meets an operand, so this test scans by hand. "D" belongs to --drive and
// must not be taken for the name of a copy.
TEST(SharedOptions, SeparateValueIsNotAnOperand) {
  SharedOptions options;
  OptionTable table;
  add_shared_options(table, options);
  const CommandLine line =
      scan_options(std::vector<std::string>{"--drive", "D", "COPY.COM"}, table);
  EXPECT_EQ(options.drive, 'D');
  EXPECT_EQ(line.operands, std::vector<std::string>{"COPY.COM"});
}

TEST(SharedOptions, DirIsPassedToThePc) {
  // --dir is refused unless it names a directory, so this one has to exist while parse() runs.
  TempDir dir;
  SharedOptions options = parse({"--dir", dir.path().string()});
  EXPECT_EQ(options.pc_options("COPY.COM").dir, dir.path());
}

// Quotes are ordinary characters here: 'b c' falls apart into "'b" and "c'". An argument within a
// print command therefore cannot contain a blank.
TEST(SplitBlanks, SplitsAtBlanksAndTabsWithoutQuoting) {
  EXPECT_EQ(split_blanks("a  'b c'\td"), (std::vector<std::string>{"a", "'b", "c'", "d"}));
  EXPECT_TRUE(split_blanks("").empty());
}

}  // namespace
}  // namespace mirald::test
