// The `mirald` executable itself: which command a command line reaches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {
namespace {

using test::PrintTo;

// Runs the built program as a child process, with its path as argv[0] and the given arguments
// after it, so the tests see the exit status and the output a shell would see.
ProcessResult run_mirald(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {MIRALD_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  // Standard output and standard error are kept apart, since the tests check which of the two a
  // message went to.
  return run_process(argv, {}, Errors::apart);
}

// One command line with what must come of it. The two texts are beginnings, so a case can stop at
// the part that tells the commands apart and leave the rest of a usage text free to change.
struct DispatchCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* out_start;  // "" when stdout must stay empty
  const char* err_start;  // likewise for stderr
};

class Dispatch : public ::testing::TestWithParam<DispatchCase> {};

// The name before the colon in an error shows which command took the line: "mirald run:" for run,
// plain "mirald:" when no command was reached.
TEST_P(Dispatch, ReachesTheRightCommand) {
  const DispatchCase& c = GetParam();
  const ProcessResult r = run_mirald(c.args);
  EXPECT_EQ(r.status, c.status) << r.errors;
  // A message on the wrong stream fails twice: the stream that should have it lacks the start, and
  // the one that should be empty is not.
  if (*c.out_start)
    EXPECT_TRUE(r.output.starts_with(c.out_start)) << r.output;
  else
    EXPECT_EQ(r.output, "");
  if (*c.err_start)
    EXPECT_TRUE(r.errors.starts_with(c.err_start)) << r.errors;
  else
    EXPECT_EQ(r.errors, "");
}

// Many cases name files that do not exist: "cannot read" then proves that the options were
// accepted and the command reached its file. The relative names, such as X.COM and NOSUCH.COM,
// must therefore be absent from the directory the tests run in. Cases with a bad option expect the
// complaint about the option although X.COM is missing too, so options have to be checked before
// the file is opened. Where both input and output of make are missing, the input is the one
// reported.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, Dispatch,
    ::testing::Values(
        DispatchCase{"LongHelp", {"--help"}, 0, "usage: mirald make", ""},
        DispatchCase{"ShortHelp", {"-h"}, 0, "usage: mirald make", ""},
        DispatchCase{"HelpWord", {"help"}, 0, "usage: mirald make", ""},
        DispatchCase{"Nothing", {}, 2, "", "usage: mirald make"},
        DispatchCase{"Unknown", {"frob"}, 2, "", "mirald: unknown command 'frob'\nusage:"},
        // Before any command an option is mirald's own, unless run takes it.
        DispatchCase{"UnknownOption",
                     {"--frob"},
                     2,
                     "",
                     "mirald: unknown option '--frob'\nusage: mirald make"},
        DispatchCase{"UnknownShortOption", {"-x"}, 2, "", "mirald: unknown option '-x'\nusage:"},
        DispatchCase{"HelpOfMake", {"help", "make"}, 0, "usage: mirald make TEXT", ""},
        DispatchCase{"HelpOfRun", {"help", "run"}, 0, "usage: mirald [run] COPY.COM", ""},
        DispatchCase{"HelpOfShot", {"help", "shot"}, 0, "usage: mirald shot COPY.COM", ""},
        DispatchCase{"HelpOfText", {"help", "text"}, 0, "usage: mirald text COPY.COM", ""},
        DispatchCase{"HelpOfInfo", {"help", "info"}, 0, "usage: mirald info COPY.COM", ""},
        DispatchCase{
            "HelpOfNothingKnown", {"help", "frob"}, 2, "", "mirald: unknown command 'frob'"},
        DispatchCase{
            "HelpOfTwo", {"help", "make", "info"}, 2, "", "mirald: unknown argument 'info'"},
        // "--" ends the options: what follows is a file, however it begins.
        DispatchCase{"DashDashEndsTheOptions",
                     {"make", "-o", "/no/such/X.COM", "--", "-x.txt"},
                     2,
                     "",
                     "mirald make: cannot read -x.txt: No such file or directory\n"},
        DispatchCase{"OutputRightAfterO",
                     {"make", "/no/such.txt", "-o/no/such/X.COM"},
                     2,
                     "",
                     "mirald make: cannot read /no/such.txt: No such file or directory\n"},
        DispatchCase{"OutputAfterEquals",
                     {"make", "/no/such.txt", "--output=/no/such/X.COM"},
                     2,
                     "",
                     "mirald make: cannot read /no/such.txt: No such file or directory\n"},
        DispatchCase{"OutputTwice",
                     {"make", "/no/such.txt", "-o", "A.COM", "-oB.COM"},
                     2,
                     "",
                     "mirald make: option '--output' given more than once; it takes one value\n"
                     "usage: mirald make"},
        DispatchCase{"FormatTwice",
                     {"shot", "X.COM", "--format", "json", "--format=text"},
                     2,
                     "",
                     "mirald shot: option '--format' given more than once"},
        DispatchCase{"RunBeforeTheCopyTwice",
                     {"--drive", "A", "X.COM", "--drive", "B"},
                     2,
                     "",
                     "mirald run: option '--drive' given more than once"},
        DispatchCase{"OptionBeforeTheCopy",
                     {"--mono", "NOSUCH.COM"},
                     2,
                     "",
                     "mirald run: cannot read NOSUCH.COM: No such file or directory"},
        DispatchCase{"ShotHelp", {"shot", "--help"}, 0, "usage: mirald shot", ""},
        DispatchCase{"RunHelp", {"run", "--help"}, 0, "usage: mirald [run]", ""},
        DispatchCase{"Shot",
                     {"shot", "/no/such/X.COM"},
                     2,
                     "",
                     "mirald shot: cannot read /no/such/X.COM: No such file or directory"},
        DispatchCase{"Run",
                     {"run", "/no/such/X.COM"},
                     2,
                     "",
                     "mirald run: cannot read /no/such/X.COM: No such file or directory"},
        DispatchCase{"CopyAlone",
                     {"X.COM", "--mono"},
                     2,
                     "",
                     "mirald run: cannot read X.COM: No such file or directory"},
        // Every command that reads a copy says the same of a file it cannot read.
        DispatchCase{"InfoOfADirectory",
                     {"info", "/"},
                     2,
                     "",
                     "mirald info: cannot read /: not a regular file\n"},
        DispatchCase{"ShotOfADirectory",
                     {"shot", "/"},
                     2,
                     "",
                     "mirald shot: cannot read /: not a regular file\n"},
        DispatchCase{"RunOfADirectory",
                     {"run", "/"},
                     2,
                     "",
                     "mirald run: cannot read /: not a regular file\n"},
        DispatchCase{"TextOfADirectory",
                     {"text", "/"},
                     2,
                     "",
                     "mirald text: cannot read /: not a regular file\n"},
        DispatchCase{"InfoHelp", {"info", "--help"}, 0, "usage: mirald info", ""},
        DispatchCase{"MakeHelp", {"make", "--help"}, 0, "usage: mirald make", ""},
        DispatchCase{"Version", {"--version"}, 0, "mirald 2.01\n", ""},
        DispatchCase{"ShortVersion", {"-V"}, 0, "mirald 2.01\n", ""},
        DispatchCase{"RunBadColours",
                     {"run", "X.COM", "--colours", "8"},
                     2,
                     "",
                     "mirald run: unknown colour depth '8' (auto, none, 16, 256 or truecolor)"},
        DispatchCase{"TextHelp", {"text", "--help"}, 0, "usage: mirald text", ""},
        DispatchCase{"RunBadOption",
                     {"run", "X.COM", "--keys", "a"},
                     2,
                     "",
                     "mirald run: unknown option '--keys'"}),
    case_name);

// Each command's --help lists its options, each on one line of the terminal.
TEST(CommandHelp, ListsEveryOptionOnALineOfItsOwn) {
  // A selection of each command's options, not the full list: shot also takes --budget, for one.
  // The leading spaces fix the column, and the space at the end keeps an option from matching a
  // longer name that begins the same way.
  const std::vector<std::pair<std::string, std::vector<std::string>>> commands = {
      {"make", {"  -o, --output OUT.COM ", "      --expand-tabs[=N] ", "      --text-name NAME "}},
      {"info", {"      --fields "}},
      {"text", {"  -o, --output FILE ", "      --cp437 "}},
      {"shot",
       {"      --keys \"K1 K2 ...\" ", "  -o, --output FILE ",
        "      --print-command \"CMD ARGS\" ", "      --mono "}},
      {"run", {"      --colours DEPTH ", "      --read-only ", "      --mouse-motion "}},
      {"rename", {"      --text-name NAME "}},
  };
  for (const auto& [command, lines] : commands) {
    const ProcessResult r = run_mirald({command, "--help"});
    EXPECT_EQ(r.status, 0) << command;
    // The newline in front ties the match to the start of a line, so the words inside a
    // description do not count.
    EXPECT_NE(r.output.find("\noptions:\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\n  -h, --help "), std::string::npos) << r.output;
    for (const std::string& line : lines)
      EXPECT_NE(r.output.find('\n' + line), std::string::npos) << line << '\n' << r.output;
    // Walks the help line by line, where end - start is the length without the newline. With
    // newlines at offsets 20 and 101 the second line starts at 21 and has 80 characters, which
    // still passes.
    std::size_t start = 0;
    for (std::size_t end; (end = r.output.find('\n', start)) != std::string::npos; start = end + 1)
      EXPECT_LE(end - start, 80u) << r.output.substr(start, end - start);
  }
}

// What a command writes on its standard output fails loudly when the output
// cannot take it, as on a full disk.
TEST(FullOutput, FailsEveryCommandWithTheReason) {
  // A real copy is needed, because info, text and shot must get as far as writing their output. If
  // making it fails, ASSERT ends the test here, before each later command reports an unreadable
  // file instead of a full disk.
  const TempDir dir;
  const std::string text = dir.write("t.txt", "Bonjour\n").string();
  const std::string copy = (dir.path() / "T.COM").string();
  ASSERT_EQ(run_mirald({"make", text, "-o", copy}).status, 0);
  // Help is asked for in its long, short and word forms, beside the commands' real output, since
  // each may be written by a different path through the program. The copy followed by --help names
  // no command and so belongs to run.
  const std::vector<std::vector<std::string>> lines = {
      {"--help"},         {"-h"},
      {"help"},           {"help", "make"},
      {"--version"},      {"make", "--help"},
      {"info", copy},     {"info", copy, "--fields"},
      {"info", "--help"}, {"text", copy},
      {"text", "-h"},     {"shot", copy},
      {"shot", "--help"}, {"run", "--help"},
      {copy, "--help"},   {"rename", "--help"}};
  for (const std::vector<std::string>& args : lines) {
    // The shell only redirects the output: "$0" is the program and "$@" its arguments, quoted so
    // that each stays whole. exec puts the program in the shell's place, so the status is its own.
    // On Linux, writes to /dev/full fail with "No space left on device".
    std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" >/dev/full", MIRALD_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult r = run_process(argv, {}, Errors::apart);
    // help COMMAND is the command's own --help.
    const std::string& command = args[0] == "help" && args.size() > 1 ? args[1] : args[0];
    // Works out the name the error must begin with: {"help", "make"} gives "mirald make", {"help"}
    // or {"--version"} gives "mirald", and {copy, "--help"} gives "mirald run".
    const std::string said = command == "help" || command.starts_with("-") ? "mirald"
                             : command == copy                             ? "mirald run"
                                                                           : "mirald " + command;
    EXPECT_EQ(r.status, 2) << args[0] << ' ' << args.back();
    // Compared whole, so the failure is reported once and nothing else follows it, such as a usage
    // text.
    EXPECT_EQ(r.errors, said + ": cannot write standard output: No space left on device\n")
        << args[0] << ' ' << args.back();
  }
}

// A text given where a copy belongs, short or long, gets the way to make one
// of it; other bytes are told what is wrong with them.
TEST(NotACopy, ATextGetsTheWayToMakeACopy) {
  const TempDir dir;
  std::string lines;
  // The 200 lines come to 4690 bytes, against 21 for the short text, so the advice cannot depend
  // on the file being too short for a copy.
  for (int i = 0; i < 200; ++i) lines += "Line " + std::to_string(i) + " of a long text\n";
  const std::string long_text = dir.write("long.txt", lines).string();
  // Carriage return, tab and form feed must still count as text, not as signs of a binary file.
  const std::string short_text = dir.write("short.txt", "Lorem ipsum\r\n\tdolor\f\n").string();
  // 3000 bytes are enough to get past the check of the length, so the complaint is about the
  // missing jump; the byte found, 0x01, appears in it as 0x1.
  const std::string binary = dir.write("data.bin", std::string(3000, '\x01')).string();
  // The commands must agree word for word; only the name in front differs.
  for (const char* command : {"info", "text", "shot", "run"}) {
    for (const std::string& text : {long_text, short_text}) {
      const ProcessResult r = run_mirald({command, text});
      EXPECT_EQ(r.status, 2);
      EXPECT_EQ(r.errors, "mirald " + std::string(command) + ": " + text +
                              ": not a copy: it is a text, and `mirald make " + text +
                              " -o NAME.COM` makes a copy of it\n");
    }
    const ProcessResult r = run_mirald({command, binary});
    EXPECT_EQ(r.errors, "mirald " + std::string(command) + ": " + binary +
                            ": not a copy: no near jump (E9) at offset 0: 0x1; to make a copy of "
                            "a text: mirald make " +
                            binary + " -o NAME.COM\n");
  }
}

// An output file that cannot be written is named with the reason.
TEST(OutputFile, SaysWhyItCannotBeWritten) {
  // The input files are good, so the output is the one thing that can fail. In the command table
  // above, where the input is missing as well, make complains of the input instead.
  const TempDir dir;
  const std::string text = dir.write("t.txt", "Bonjour\n").string();
  const std::string copy = (dir.path() / "T.COM").string();
  ASSERT_EQ(run_mirald({"make", text, "-o", copy}).status, 0);
  for (const char* command : {"shot", "text"}) {
    // The directory is missing, which gives the same reason whichever user runs the tests; a
    // write-protected one would not stop root.
    const ProcessResult r = run_mirald({command, copy, "-o", "/nonexist/a.txt"});
    EXPECT_EQ(r.status, 2) << command;
    EXPECT_EQ(r.errors, "mirald " + std::string(command) +
                            ": cannot write /nonexist/a.txt: No such file or directory\n");
  }
  // make is run apart from the loop because it reads the text rather than a copy; its message has
  // to begin this way but may go on.
  const ProcessResult r = run_mirald({"make", text, "-o", "/nonexist/A.COM"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(
      r.errors.starts_with("mirald make: cannot write /nonexist/A.COM: No such file or "
                           "directory\n"))
      << r.errors;
}

}  // namespace
}  // namespace mirald::test
