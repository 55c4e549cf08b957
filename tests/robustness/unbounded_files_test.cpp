// Inputs and outputs that are not files: every command reads only a regular
// file and refuses anything else at once, reads one byte past what it can
// use at most, and `mirald make -o` writes only where a regular file is or
// none is, keeping the mode of the one it replaces.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <string>
#include <tuple>
#include <vector>

#include "tests/robustness/fault_copy.h"
#include "tests/support/case_name.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {
namespace {

using test::PrintTo;

using testing::HasSubstr;
using testing::Not;

struct OddInput {
  const char* name;
  std::vector<std::string> args;  // after the binary; IN for the input, OUT for an output
};

const OddInput commands[] = {
    {"make", {"make", "IN", "-o", "OUT"}},
    {"info", {"info", "IN"}},
    {"text", {"text", "IN", "-o", "OUT"}},
    {"shot", {"shot", "IN"}},
    {"runner", {"IN"}},
};

// What stands at IN: a FIFO that no one writes (which an open that waits
// never passes), /dev/zero (which never ends) or a directory.
struct InputKind {
  const char* name;
  std::filesystem::path (*make)(const std::filesystem::path& dir);
};

const InputKind input_kinds[] = {
    {"fifo",
     [](const std::filesystem::path& dir) {
       const auto fifo = dir / "IN.COM";
       return ::mkfifo(fifo.c_str(), 0600) == 0 ? fifo : std::filesystem::path();
     }},
    {"device", [](const std::filesystem::path&) { return std::filesystem::path("/dev/zero"); }},
    {"directory",
     [](const std::filesystem::path& dir) {
       std::filesystem::create_directory(dir / "IN.COM");
       return dir / "IN.COM";
     }},
};

class ReadsOddInput : public testing::TestWithParam<std::tuple<OddInput, InputKind>> {};

// Every command refuses at once, without waiting for a writer and without
// reading a device to its bound.
TEST_P(ReadsOddInput, RefusesItAtOnce) {
  const auto& [command, kind] = GetParam();
  TempDir dir;
  TempDir out;
  const std::filesystem::path input = kind.make(dir.path());
  if (input.empty()) GTEST_SKIP() << "cannot make a " << kind.name << " here";
  std::vector<std::string> argv{"timeout", "-s", "KILL", "10", MIRALD_BINARY};
  for (std::string arg : command.args) {
    if (arg == "IN") arg = input.string();
    if (arg == "OUT") arg = (out.path() / "OUT").string();
    argv.push_back(arg);
  }
  const auto started = std::chrono::steady_clock::now();
  const auto result = run_process(argv);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(result.status, 2) << result.output;
  EXPECT_THAT(result.output, HasSubstr("cannot read " + input.string() + ": not a regular file"))
      << result.output;
  EXPECT_TRUE(names_in(out.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Commands, ReadsOddInput,
                         testing::Combine(testing::ValuesIn(commands),
                                          testing::ValuesIn(input_kinds)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

// `mirald make -` reads standard input, whatever it is.
TEST(ReadsOddInput, MakeStillReadsStandardInput) {
  TempDir dir;
  const auto out = dir.path() / "OUT.COM";
  const auto result =
      run_process({"sh", "-c", "printf 'a\\r\\n' | \"$0\" make - -o \"$1\"", MIRALD_BINARY, out});
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_TRUE(std::filesystem::is_regular_file(out));
}

TEST(ReadsInput, AsLargeAsACopyCanBe) {
  TempDir dir;
  write_file(dir.path() / "BIG.COM", Bytes(65281, 0x90));
  write_file(dir.path() / "FULL.COM", Bytes(65280, 0x90));
  const auto big = run_process({MIRALD_BINARY, "info", (dir.path() / "BIG.COM")});
  EXPECT_THAT(big.output, HasSubstr("larger than 65280 bytes")) << big.output;
  // One byte less is read whole, and refused for what it holds.
  const auto full = run_process({MIRALD_BINARY, "info", (dir.path() / "FULL.COM")});
  EXPECT_THAT(full.output, Not(HasSubstr("larger than"))) << full.output;
  EXPECT_THAT(full.output, HasSubstr("not a copy")) << full.output;
}

struct OddOutput {
  const char* name;
  // Puts something at `out` and says what the refusal calls it; empty when
  // this system does not allow making it.
  std::string (*make)(const std::filesystem::path& out, const std::filesystem::path& aside);
};

class WritesOutput : public testing::TestWithParam<OddOutput> {};

TEST_P(WritesOutput, OnlyWhereARegularFileIs) {
  TempDir dir;
  const auto text = dir.path() / "T.TXT";
  write_file(text, Bytes{'a', '\r', '\n'});
  const auto out = dir.path() / "OUT.COM";
  const auto aside = dir.path() / "ASIDE";
  const std::string kind = GetParam().make(out, aside);
  if (kind.empty()) GTEST_SKIP() << "cannot make " << GetParam().name << " here";
  struct stat before;
  ASSERT_EQ(::lstat(out.c_str(), &before), 0);
  const auto result = run_process({MIRALD_BINARY, "make", text, "-o", out});
  EXPECT_EQ(result.status, 2) << result.output;
  EXPECT_THAT(result.output, HasSubstr("cannot write " + out.string() + ": it is " + kind +
                                       ", not a regular file"));
  struct stat after;
  ASSERT_EQ(::lstat(out.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_THAT(names_in(dir.path()), testing::Contains("T.TXT"));
  EXPECT_LE(names_in(dir.path()).size(), 3u) << "a temporary file was left";
}

const OddOutput odd_outputs[] = {
    {"fifo",
     [](const std::filesystem::path& out, const std::filesystem::path&) {
       return std::string(::mkfifo(out.c_str(), 0600) == 0 ? "a FIFO" : "");
     }},
    {"device",
     [](const std::filesystem::path& out, const std::filesystem::path&) {
       // The null device's numbers, in the test's own directory.
       return std::string(::mknod(out.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0 ? "a device"
                                                                                   : "");
     }},
    {"directory",
     [](const std::filesystem::path& out, const std::filesystem::path&) {
       std::filesystem::create_directory(out);
       return std::string("a directory");
     }},
    {"symbolic_link",
     [](const std::filesystem::path& out, const std::filesystem::path& aside) {
       write_file(aside, Bytes{'k', 'e', 'e', 'p'});
       std::filesystem::create_symlink(aside, out);
       return std::string("a symbolic link");
     }},
};

INSTANTIATE_TEST_SUITE_P(Kinds, WritesOutput, testing::ValuesIn(odd_outputs), case_name);

// make -o and text -o over a private file leave it private; a new file
// gets the umask's mode.
TEST(WritesOutput, KeepsTheModeOfTheFileItReplaces) {
  TempDir dir;
  const auto text = dir.path() / "T.TXT";
  write_file(text, Bytes{'a', '\r', '\n'});
  const auto copy = dir.path() / "T.COM";
  ASSERT_EQ(run_process({MIRALD_BINARY, "make", text, "-o", copy}).status, 0);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    mode_t mode;
  };
  const auto out = dir.path() / "OUT";
  const Case cases[] = {
      {"make", {MIRALD_BINARY, "make", text, "-o", out}, 0600},
      {"text", {MIRALD_BINARY, "text", copy, "-o", out}, 0600},
      {"make", {MIRALD_BINARY, "make", text, "-o", out}, 0640},
      {"text", {MIRALD_BINARY, "text", copy, "-o", out}, 0604},
  };
  for (const Case& c : cases) {
    write_file(out, Bytes{'o', 'l', 'd'});
    ASSERT_EQ(::chmod(out.c_str(), c.mode), 0);
    const auto result = run_process(c.args);
    EXPECT_EQ(result.status, 0) << c.name << ": " << result.output;
    struct stat st;
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode) << c.name;
    EXPECT_NE(file_bytes(out), (Bytes{'o', 'l', 'd'})) << c.name;
  }
  std::filesystem::remove(out);
  const auto result = run_process(
      {"sh", "-c", "umask 027; exec \"$@\"", "sh", MIRALD_BINARY, "make", text, "-o", out});
  EXPECT_EQ(result.status, 0) << result.output;
  struct stat st;
  ASSERT_EQ(::stat(out.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(WritesOutput, ReplacesARegularFile) {
  TempDir dir;
  const auto text = dir.path() / "T.TXT";
  write_file(text, Bytes{'a', '\r', '\n'});
  write_file(dir.path() / "OUT.COM", Bytes{'o', 'l', 'd'});
  const auto result = run_process({MIRALD_BINARY, "make", text, "-o", dir.path() / "OUT.COM"});
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_GT(file_bytes(dir.path() / "OUT.COM").size(), 3u);
}

}  // namespace
}  // namespace mirald::test
