/*
 * Checks what becomes of the emulated printer's bytes once they are handed on: they are appended
 * to a file, fed to a command's standard input, or both. A test prints into the fixture's Printer,
 * calls hand_on, then reads what arrived in a temporary directory, where the commands are small
 * shell scripts. Trouble with a command stays silent during hand_on; report_failures writes it to
 * stderr afterwards and returns true.
 */
#include "cli/printer_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {

using namespace mirald::cli;

namespace {

using test::PrintTo;

// Sends bytes to LPT1 as the program does.
void print(Printer& printer, std::string_view bytes) {
  // A byte the printer refuses is not sent again here; the test has to print it once more, as the
  // program's own retry would.
  for (char byte : bytes) printer.print(0, static_cast<std::uint8_t>(byte));
}

class PrinterOutputTest : public ::testing::Test {
 protected:
  PrinterOutputTest() { printer.set_selected(true); }

  // An executable shell script in the test directory.
  std::string script(std::string_view name, std::string_view body) {
    std::filesystem::path file = dir.write(name, "#!/bin/sh\n" + std::string(body) + "\n");
    // The execute permission lets the script be started directly as a program, by way of its #!
    // line.
    chmod(file.c_str(), 0755);
    return file.string();
  }

  TempDir dir;
  Printer printer;
};

TEST_F(PrinterOutputTest, EachJobIsAppendedToTheFile) {
  std::filesystem::path file = dir.write("out.prn", "old");
  PrinterOutput output(file, {}, "test");
  print(printer, "ab\r\n");
  output.hand_on(printer);
  print(printer, "\x0C");
  output.hand_on(printer);
  // The old content stays in front, and the second job holds the form feed alone, so hand_on does
  // not write the first job twice.
  EXPECT_EQ(TempDir::read(file), "oldab\r\n\x0C");
}

TEST_F(PrinterOutputTest, NothingTakenWritesNothing) {
  PrinterOutput output(dir / "out.prn", {}, "test");
  output.hand_on(printer);
  EXPECT_FALSE(std::filesystem::exists(dir / "out.prn"));
}

TEST_F(PrinterOutputTest, AJobStillBeingRetriedWaitsForItsEnd) {
  PrinterOutput output(dir / "out.prn", {}, "test");
  print(printer, "a");
  // The printer takes "a" and then refuses the first "b" with a time-out, which leaves the job
  // unfinished. The hand_on that follows must write nothing, not even "a"; once "b" is taken on
  // the second try, "ab" goes out whole.
  printer.refuse_next(1, Printer::time_out);
  print(printer, "b");
  output.hand_on(printer);
  EXPECT_FALSE(std::filesystem::exists(dir / "out.prn"));
  print(printer, "b");
  output.hand_on(printer);
  EXPECT_EQ(TempDir::read(dir / "out.prn"), "ab");
}

TEST_F(PrinterOutputTest, CommandGetsEachJobOnItsInputWithItsArguments) {
  // Each run of the script adds its first argument in brackets, its whole input and a closing bar
  // to the log, so the log also shows how often it was started.
  std::string record = script("record", "{ printf '[%s]' \"$1\"; cat; printf '|'; } >> \"$2\"");
  std::string log = (dir / "log").string();
  PrinterOutput output(std::nullopt, {record, "tag", log}, "test");
  print(printer, "first\r\n");
  output.hand_on(printer);
  // Nothing was printed since the last call, so no command may start; a needless run would leave
  // an extra "[tag]|" in the log.
  output.hand_on(printer);
  print(printer, "second");
  output.hand_on(printer);
  EXPECT_EQ(TempDir::read(log), "[tag]first\r\n|[tag]second|");
}

TEST_F(PrinterOutputTest, CommandGetsEveryByteValue) {
  std::string all;
  // The string begins with a zero byte, so this also shows that the job goes by its length and
  // does not end at a zero.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string copy = script("copy", "cat > \"$1\"");
  PrinterOutput output(std::nullopt, {copy, (dir / "job").string()}, "test");
  print(printer, all);
  output.hand_on(printer);
  EXPECT_EQ(TempDir::read(dir / "job"), all);
}

TEST_F(PrinterOutputTest, FileAndCommandBothGetTheJob) {
  std::string copy = script("copy", "cat > \"$1\"");
  PrinterOutput output(dir / "out.prn", {copy, (dir / "job").string()}, "test");
  print(printer, "page");
  output.hand_on(printer);
  EXPECT_EQ(TempDir::read(dir / "out.prn"), "page");
  EXPECT_EQ(TempDir::read(dir / "job"), "page");
}

struct FailureCase {
  const char* name;
  const char* body;  // empty: no such program
  std::size_t job_size;
  const char* message;
};

class PrinterCommandFailure : public PrinterOutputTest,
                              public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PrinterCommandFailure, IsReportedOnStderr) {
  const FailureCase& c = GetParam();
  // An empty body writes no script and names a path that does not exist, which makes the start
  // itself fail.
  std::string program = *c.body ? script(c.name, c.body) : (dir / "no-such-program").string();
  PrinterOutput output(std::nullopt, {program}, "mirald shot");
  print(printer, std::string(c.job_size, 'x'));
  ::testing::internal::CaptureStderr();
  output.hand_on(printer);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the terminal may show the copy";
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(output.report_failures());
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("mirald shot: "), std::string::npos) << err;
  EXPECT_NE(err.find(c.message), std::string::npos) << err;
}

// The "closes" script shuts its own input, and its job is 1 MiB because a few bytes could fit in
// the pipe's buffer and seem delivered before that happens. The "killed" script sends signal 9 to
// its own shell, so it ends without an exit status. The others fail at the start or by a plain
// nonzero status.
INSTANTIATE_TEST_SUITE_P(Commands, PrinterCommandFailure,
                         ::testing::Values(FailureCase{"missing", "", 10, "cannot start"},
                                           FailureCase{"closes", "exec 0<&-; sleep 0", 1 << 20,
                                                       "did not take the whole job"},
                                           FailureCase{"fails", "cat > /dev/null; exit 3", 10,
                                                       "failed with the printer job"},
                                           FailureCase{"killed", "kill -9 $$", 10,
                                                       "killed by signal 9"}),
                         case_name);

// A command that talks: nothing of what it says reaches our own output,
// however much, and a failure ends with its last lines.
TEST_F(PrinterOutputTest, CommandOutputIsKeptAndItsEndExplainsAFailure) {
  // The script first swallows the job, then writes 40000 lines, far more than a pipe's buffer
  // commonly holds, so its output must be drained while it runs or it would block and never end.
  // Its last line carries an escape character to show how that is quoted.
  std::string chatty = script("chatty",
                              "cat > /dev/null; i=0; while [ $i -lt 20000 ]; do echo \"out $i\"; "
                              "echo \"err $i\" >&2; i=$((i+1)); done; "
                              "printf 'lpr: no default \\033[2Jdestination\\n' >&2; exit 1");
  PrinterOutput output(std::nullopt, {chatty}, "mirald");
  print(printer, std::string(200000, 'x'));
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  output.hand_on(printer);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(output.report_failures());
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Five lines are kept from the end, with stdout and stderr mixed in the order they were written;
  // the escape byte comes out as the text U+001B.
  EXPECT_EQ(err, "mirald: the print command " + chatty +
                     " failed with the printer job: exited with status 1\n"
                     "  out 19998\n  err 19998\n  out 19999\n  err 19999\n"
                     "  lpr: no default U+001B[2Jdestination\n");
}

// What a print command says is quoted as every text is: C1 controls, raw
// or in UTF-8, cannot start a sequence on the terminal.
TEST_F(PrinterOutputTest, CommandLinesShowControlsByCodePoint) {
  // In octal, 233 is byte 9B, which alone is not valid UTF-8 and is shown as \x9B. After byte C2
  // (302) it encodes the code point U+009B and is shown as that. 235 and 234 give U+009D and
  // U+009C in the same way.
  std::string noisy = script("noisy",
                             "cat > /dev/null; printf 'a\\23331mb\\n' >&2; "
                             "printf 'c\\302\\2332Jd\\n' >&2; "
                             "printf '\\302\\2350;title\\302\\234e\\n' >&2; exit 1");
  PrinterOutput output(std::nullopt, {noisy}, "mirald");
  print(printer, "page");
  output.hand_on(printer);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(output.report_failures());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("  a\\x9B31mb\n  cU+009B2Jd\n  U+009D0;titleU+009Ce\n"), std::string::npos)
      << err;
  // The cast matters where char is signed: there a byte such as 9B is negative and would never
  // compare as 80h or more.
  for (const char c : err) EXPECT_FALSE(static_cast<unsigned char>(c) >= 0x80) << err;
}

// A copy that prints without end, waiting for a key now and then, fills
// the printer file up to one job's bound in all, and that is said.
TEST_F(PrinterOutputTest, TheFileTakesAtMostOneJobsBoundInASession) {
  const std::filesystem::path file = dir / "out.prn";
  PrinterOutput output(file, {}, "mirald");
  output.take_from(printer);
  const std::string piece(Printer::piece, 'x');
  // Prints 64 pieces more than the bound holds, so the end is sure to be cut.
  for (std::size_t n = 0; n < PrinterOutput::max_job / piece.size() + 64; ++n) {
    printer.take(piece);
    // Handing on every 512 pieces spreads the output over many jobs; the file may still reach
    // max_job in total, not max_job per job.
    if (n % 512 == 0) output.hand_on(printer);
  }
  output.hand_on(printer);
  EXPECT_EQ(std::filesystem::file_size(file), PrinterOutput::max_job);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(output.report_failures());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "mirald: the printer output longer than 16 MiB was cut there for the printer file " +
                file.string() + "\n");
}

TEST_F(PrinterOutputTest, ASuccessfulCommandReportsNothing) {
  // The script echoes the job to stdout and writes to stderr, yet exits with 0, so none of it is
  // shown.
  std::string quiet = script("quiet", "cat; echo done >&2");
  PrinterOutput output(std::nullopt, {quiet}, "mirald");
  print(printer, "page");
  output.hand_on(printer);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(output.report_failures());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace mirald::test
