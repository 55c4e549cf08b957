/*
 * Calls the shot command with full argument lists and checks its exit status, both output streams
 * and the files it writes or leaves alone. The fixture makes a copy in a temporary directory; the
 * tests run it with a script of keys and look at the screen as text, JSON or HTML. Status 0 goes
 * with a screen or the help text, 1 with a screen whose print command failed, and 2 with a refused
 * or abandoned run that leaves standard output empty. A second fixture moves the current directory
 * and TMPDIR to show where files go.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "tests/cli/made_copy.h"
#include "tests/support/case_name.h"
#include "tests/support/command_outcome.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {

using namespace mirald::cli;

namespace {

using test::PrintTo;

// A real copy of a two-line text, TEST.COM in a directory of its own.
class ShotCommand : public ::testing::Test {
 protected:
  // The text contains <, >, & and quotes so that the same copy can test the escapes of the HTML
  // page. Its lines end in \n here, but in \r\n once F2 saves or F4 prints them.
  ShotCommand() {
    copy = dir.write("TEST.COM", made_copy("Bonjour <tout> & \"le monde\"\nLigne deux\n")).string();
  }

  Outcome shot(std::vector<std::string> args) {
    return run_captured(shot_command, std::move(args));
  }

  TempDir dir;
  std::string copy;
};

TEST_F(ShotCommand, PrintsTheWaitingScreenAsText) {
  Outcome r = shot({copy});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The newline in front shows that the text is not on the first line of the output, and the blank
  // behind it that the row is padded.
  EXPECT_NE(r.out.find("\nBonjour <tout> & \"le monde\" "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" ESC=Sortie F1=Aide"), std::string::npos) << r.out;
}

// Every service that the program uses is one the emulated PC provides.
TEST_F(ShotCommand, AMadeCopyCallsNoMissingFunctionWhateverTheUserDoes) {
  const std::string prn = (dir / "out.prn").string();
  // F4 without a printer adds a hint to stderr, so a printer file is given to keep that stream
  // empty for the check below.
  Outcome r = shot({copy, "--dir", dir.path().string(), "--printer", prn, "--keys",
                    "F1 PgDn Esc Down End Home F5 F6 F7 F8 F3 F2 Enter F4 Esc"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

TEST_F(ShotCommand, WritesJsonToTheOutputFile) {
  std::string out = (dir / "shot.json").string();
  // Esc ends the program, so nothing reads b and c. The run still counts as a success.
  Outcome r = shot({copy, "--format", "json", "-o", out, "--keys", "Esc b c"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "") << "left-over tokens are not reported";
  nlohmann::json json = nlohmann::json::parse(TempDir::read(out));
  EXPECT_EQ(json["ended"], true);
  EXPECT_EQ(json["mode"], 3);
}

// 7 is the BIOS number of the monochrome text mode; the run above, without --mono, reports 3, a
// colour text mode.
TEST_F(ShotCommand, MonoRunsInModeSeven) {
  Outcome r = shot({copy, "--mono", "--format=json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out)["mode"], 7);
}

// No file name is typed: the program derives TEST.TXT from TEST.COM.
TEST_F(ShotCommand, F2WritesTheTextIntoTheDirectory) {
  Outcome r = shot({copy, "--dir", dir.path().string(), "--keys", "F2 Enter"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(TempDir::read(dir / "TEST.TXT"), "Bonjour <tout> & \"le monde\"\r\nLigne deux\r\n");
}

// The user stands in another directory that holds a file of the copy's
// name, and the system's temporary directory is one of the test's own.
class ShotElsewhere : public ShotCommand {
 protected:
  // The base class and the members are built before this body, so the three temporary directories
  // already exist when TMPDIR is pointed at scratch_base. The current directory and the
  // environment belong to the whole process, so the old values are kept for the destructor to put
  // back.
  ShotElsewhere() {
    elsewhere.write("TEST.COM", "an unrelated file");
    saved_cwd = std::filesystem::current_path();
    std::filesystem::current_path(elsewhere.path());
    // The value is copied because the pointer from getenv may not survive the setenv below. An
    // empty optional records that TMPDIR was not set, which is different from being set to "".
    if (const char* t = std::getenv("TMPDIR")) saved_tmpdir = t;
    ::setenv("TMPDIR", scratch_base.path().c_str(), 1);
  }
  // This body runs before the members are destroyed, so the process has left the elsewhere
  // directory by the time its TempDir goes.
  ~ShotElsewhere() override {
    std::filesystem::current_path(saved_cwd);
    if (saved_tmpdir)
      ::setenv("TMPDIR", saved_tmpdir->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }
  TempDir elsewhere;
  TempDir scratch_base;
  std::filesystem::path saved_cwd;
  std::optional<std::string> saved_tmpdir;
};

// Without --dir a snapshot changes nothing: F2 writes its text and F3 its
// colours in a scratch directory that holds a copy of the copy, gone once
// the screen is taken; neither the copy's directory nor the current one
// gets a file.
TEST_F(ShotElsewhere, ChangesNoFileOfTheUsers) {
  // F2 uses this very name for the copy's text, so a save into the copy's own directory would
  // collide with these notes.
  dir.write("TEST.TXT", "the reader's own notes");
  const std::string before = TempDir::read(copy);
  Outcome r = shot({copy, "--keys", "F2 Enter F7 F3 F2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The second F2 finds the file the first one wrote: it was really there.
  EXPECT_NE(r.out.find("Le fichier existe d"), std::string::npos) << r.out;
  EXPECT_EQ(TempDir::read(copy), before);
  EXPECT_EQ(TempDir::read(dir / "TEST.TXT"), "the reader's own notes");
  // The whole listing is compared, so an extra file under some other name fails as well.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"TEST.COM", "TEST.TXT"}));
  EXPECT_EQ(TempDir::read(elsewhere / "TEST.COM"), "an unrelated file");
  EXPECT_EQ(elsewhere.entries(), std::vector<std::string>{"TEST.COM"});
  EXPECT_TRUE(scratch_base.entries().empty()) << "the scratch directory is left";
}

TEST_F(ShotElsewhere, DirStillChoosesTheDirectory) {
  // "." is resolved against the current directory, which the fixture has set to elsewhere, and not
  // against the place of the copy.
  Outcome r = shot({copy, "--dir", ".", "--keys", "F2 Enter"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::filesystem::exists(elsewhere / "TEST.TXT"));
  EXPECT_FALSE(std::filesystem::exists(dir / "TEST.TXT"));
}

TEST_F(ShotCommand, ReadOnlyChangesNoFileAndF2SaysSo) {
  const std::string before = TempDir::read(copy);
  Outcome r = shot({copy, "--read-only", "--keys", "F7 F3 F2"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("ERREUR EN ECRITURE"), std::string::npos) << r.out;
  EXPECT_EQ(TempDir::read(copy), before);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"TEST.COM"});
}

TEST_F(ShotCommand, AFailingPrintCommandIsReportedAndFailsTheShot) {
  // The script reads its whole input before it fails, so what gets reported is its exit status and
  // not a pipe that closed early. Its line on stderr must come back indented by two blanks.
  std::filesystem::path lpr =
      dir.write("lpr",
                "#!/bin/sh\ncat >/dev/null\necho 'lpr: Error - no default destination' >&2\n"
                "exit 1\n");
  chmod(lpr.c_str(), 0755);
  Outcome r = shot({copy, "--print-command", lpr.string(), "--keys", "F4"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Bonjour"), std::string::npos) << "the screen is still written";
  EXPECT_EQ(r.err, "mirald shot: the print command " + lpr.string() +
                       " failed with the printer job: exited with status 1\n"
                       "  lpr: Error - no default destination\n");
}

TEST_F(ShotCommand, WithoutAPrinterOptionThePrinterIsNotReady) {
  Outcome r = shot({copy, "--keys", "F4"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("IMPRIMANTE NON PRETE"), std::string::npos) << r.out;
}

TEST_F(ShotCommand, F4PrintsIntoThePrinterFile) {
  std::filesystem::path prn = dir / "out.prn";
  Outcome r = shot({copy, "--printer", prn.string(), "--keys", "F4 F4"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string page = "Bonjour <tout> & \"le monde\"\r\nLigne deux\r\n";
  std::string printed = TempDir::read(prn);
  // A job may hold more than the text, so just its beginning is compared with page. The two jobs
  // are alike: at n bytes each the file has 2n, and cutting it in the middle must give equal
  // halves.
  EXPECT_TRUE(printed.starts_with(page)) << printed;
  EXPECT_EQ(printed.size() % 2, 0u);
  EXPECT_EQ(printed.substr(0, printed.size() / 2), printed.substr(printed.size() / 2))
      << "two jobs, one after the other";
}

TEST_F(ShotCommand, F4PrintsThroughTheCommand) {
  std::filesystem::path job = dir / "job";
  // The script stores its standard input in the file named by its first argument.
  std::filesystem::path save = dir.write("save", "#!/bin/sh\ncat > \"$1\"\n");
  chmod(save.c_str(), 0755);
  // This string is split at blanks into the program and its argument, and quoting would not help,
  // so the test relies on a temporary path without blanks.
  Outcome r = shot({copy, "--print-command", save.string() + " " + job.string(), "--keys", "F4"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(TempDir::read(job).starts_with("Bonjour <tout>"));
}

TEST_F(ShotCommand, AnHtmlPageEscapesTheText) {
  Outcome r = shot({copy, "--format", "html"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Bonjour &lt;tout&gt; &amp; &quot;le monde&quot;"), std::string::npos);
}

// The table is built before a fixture exists, when the path of the copy is not known yet. "@"
// keeps its place until the test body runs.
struct FailureCase {
  const char* name;
  std::vector<std::string> args;  // "@" stands for the copy
  const char* err;                // the first line of stderr; "@" for the copy
};

class ShotCommandFails : public ShotCommand, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ShotCommandFails, WithStatusTwoAndAMessage) {
  std::vector<std::string> args;
  // An argument is replaced when it is exactly "@"; in the expected message the first "@" is
  // replaced wherever it stands.
  for (const std::string& a : GetParam().args) args.push_back(a == "@" ? copy : a);
  Outcome r = shot(args);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  std::string expected = GetParam().err;
  if (auto at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, copy);
  // Further lines on stderr are ignored. If there is no newline, find gives npos and substr takes
  // the whole text.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n')), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Args, ShotCommandFails,
    ::testing::Values(
        FailureCase{"BadKey", {"@", "--keys", "Down XYZ"}, "mirald shot: unknown key 'XYZ'"},
        FailureCase{"NoCopy", {}, "mirald shot: no copy named"},
        FailureCase{"BadFormat",
                    {"@", "--format", "bmp"},
                    "mirald shot: unknown format 'bmp' (text, json, ansi or html)"},
        FailureCase{"MissingFile",
                    {"/no/such/COPY.COM"},
                    "mirald shot: cannot read /no/such/COPY.COM: No such file or directory"},
        FailureCase{"TooFewBlocks",
                    {"@", "--budget", "10"},
                    "mirald shot: @: the program ran 10 blocks without waiting for input"}),
    case_name);

TEST_F(ShotCommand, NotACopyIsRefused) {
  std::string text = dir.write("PLAIN.TXT", std::string(5000, 'x')).string();
  Outcome r = shot({text});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.err.starts_with("mirald shot: " + text + ": not a copy: ")) << r.err;
  // The start and the end of the message are checked separately, and the count of one newline
  // below makes sure that both belong to a single line.
  EXPECT_TRUE(r.err.ends_with(": not a copy: it is a text, and `mirald make " + text +
                              " -o NAME.COM` makes a copy of it\n"))
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
}

// F4 with no printer selected: after the run, which option gives it one.
TEST_F(ShotCommand, F4WithoutAPrinterIsExplainedAfterTheRun) {
  const std::string hint =
      "mirald shot: F4 found no printer ready: --printer FILE or --print-command \"CMD ARGS\" "
      "gives it one\n";
  // The hint depends on F4 being pressed without a printer: F1 in its place, or a printer file,
  // leaves stderr empty.
  EXPECT_EQ(shot({copy, "--keys", "F4 Esc"}).err, hint);
  EXPECT_EQ(shot({copy, "--keys", "F1 Esc"}).err, "");
  EXPECT_EQ(shot({copy, "--keys", "F4 Esc", "--printer", (dir / "p.prn").string()}).err, "");
}

TEST_F(ShotCommand, HelpGoesToStdout) {
  Outcome r = shot({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with("usage: mirald shot COPY.COM")) << r.out;
}

}  // namespace
}  // namespace mirald::test
