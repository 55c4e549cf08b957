// Inputs that never end and outputs that are not files: every reader stops
// one byte past what it can use, and `mirald make -o` writes only where a
// regular file is or none is.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <string>
#include <vector>

#include "tests/robustness/fault_copy.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {
namespace {

using testing::HasSubstr;
using testing::Not;

struct EndlessInput {
  const char* name;
  std::vector<std::string> args;  // after the binary; the input last
  const char* message;
};

std::ostream& operator<<(std::ostream& os, const EndlessInput& c) { return os << c.name; }

class ReadsEndlessInput : public testing::TestWithParam<EndlessInput> {};

TEST_P(ReadsEndlessInput, RefusesItClearly) {
  TempDir dir;
  std::vector<std::string> argv{MIRALD_BINARY};
  for (std::string arg : GetParam().args) {
    if (arg == "OUT") arg = (dir.path() / "OUT.COM").string();
    argv.push_back(arg);
  }
  const auto result = run_process(argv);
  EXPECT_EQ(result.status, 2) << result.output;
  EXPECT_THAT(result.output, HasSubstr(GetParam().message)) << result.output;
  EXPECT_THAT(result.output, Not(HasSubstr("bad_alloc")));
  EXPECT_TRUE(names_in(dir.path()).empty());
}

const EndlessInput endless_inputs[] = {
    {"make", {"make", "/dev/zero", "-o", "OUT"}, "/dev/zero: larger than "},
    {"info", {"info", "/dev/zero"}, "/dev/zero: larger than 65280 bytes"},
    {"shot", {"shot", "/dev/zero"}, "/dev/zero: larger than 65280 bytes"},
};

INSTANTIATE_TEST_SUITE_P(Commands, ReadsEndlessInput, testing::ValuesIn(endless_inputs),
                         [](const auto& info) { return std::string(info.param.name); });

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

std::ostream& operator<<(std::ostream& os, const OddOutput& c) { return os << c.name; }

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

INSTANTIATE_TEST_SUITE_P(Kinds, WritesOutput, testing::ValuesIn(odd_outputs),
                         [](const auto& info) { return std::string(info.param.name); });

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
