// Copies that break the CPU engine itself (Unicorn aborts, faults in its
// own generated code, a translation storm without end) and copies that keep
// a log growing: the engine runs in a child process, so `mirald shot` ends
// with a message and status 2, and nothing grows without bound.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "machine/pc_child.h"
#include "tests/robustness/fault_copy.h"
#include "tests/support/case_name.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace mirald::test {
namespace {

using test::PrintTo;

using testing::HasSubstr;

struct EngineFault {
  const char* name;
  Bytes code;  // where the copy starts
  const char* message;
};

const EngineFault engine_faults[] = {
    // call far through a register and jmp far through a register: invalid
    // encodings on which Unicorn's translator aborts the process.
    {"call_far_register", {0xFF, 0xDA}, "the copy crashed the emulated CPU: SIGABRT at 1000:"},
    {"jump_far_register", {0xFF, 0xEA}, "the copy crashed the emulated CPU: SIGABRT at 1000:"},
    // mov eax,3; mov dr7,eax: an execute breakpoint, whose generated code
    // writes to host address 0x40.
    {"execute_breakpoint", {0x66, 0xB8, 0x03, 0x00, 0x00, 0x00, 0x0F, 0x23, 0xF8}, "emulated CPU"},
};

class BrokenEngine : public testing::TestWithParam<EngineFault> {};

TEST_P(BrokenEngine, ShotReportsItAndFails) {
  TempDir dir;
  Bytes copy = small_copy();
  patch_start(copy, GetParam().code);
  write_file(dir.path() / "T.COM", copy);
  const auto result = run_process(
      {MIRALD_BINARY, "shot", (dir.path() / "T.COM").string(), "--dir", dir.path().string()});
  EXPECT_EQ(result.status, 2) << result.output;
  EXPECT_THAT(result.output,
              HasSubstr("mirald shot: " + (dir.path() / "T.COM").string() + ": the copy "))
      << result.output;
  EXPECT_THAT(result.output, HasSubstr(GetParam().message)) << result.output;
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"T.COM"});
  EXPECT_EQ(file_bytes(dir.path() / "T.COM"), copy);
}

INSTANTIATE_TEST_SUITE_P(Copies, BrokenEngine, testing::ValuesIn(engine_faults), case_name);

struct Storm {
  const char* name;
  Bytes code;
};

// A far jump or call into zero memory: the zeros run as add [bx+si],al over
// pages that hold translated code, which Unicorn translates again and again;
// its bookkeeping grew by some 13 MB a second until the engine was renewed
// by what the translator reads rather than by the blocks that run.
const Storm storms[] = {
    {"far_jump_into_zeros", {0xEA, 0x0F, 0xCB, 0x39, 0x01}},
    {"far_call_into_zeros", {0x9A, 0x0F, 0xCB, 0x39, 0x01}},
};

class TranslationStorm : public testing::TestWithParam<Storm> {};

// In one run as shot makes it, the storm runs until the run's time is up
// within a low memory bound of the child (which the parent watches), and
// the PC runs on after it.
TEST_P(TranslationStorm, StaysWithinTheChildsMemoryBound) {
  TempDir dir;
  Bytes copy = small_copy();
  patch_start(copy, GetParam().code);
  PcOptions options;
  options.dir = dir.path();
  ChildLimits limits;
  limits.memory = std::uint64_t{48} << 20;
  PcChild pc(copy, options, limits);
  ASSERT_EQ(pc.run(50'000'000, std::chrono::seconds(5)), Stop::slice) << pc.crash_message();
  EXPECT_EQ(pc.run(100'000), Stop::slice) << pc.crash_message();
}

INSTANTIATE_TEST_SUITE_P(Copies, TranslationStorm, testing::ValuesIn(storms), case_name);

// A child that never ends its run but sends printed bytes all the while is
// watched as one that sends nothing: past its memory bound (here below what
// any engine takes, so that the first look ends it) it is killed.
TEST(EngineWatch, HoldsWhileTheChildKeepsPrinting) {
  TempDir dir;
  Bytes copy = small_copy();
  patch_start(copy, Bytes{0xB4, 0x00, 0x31, 0xD2, 0xCD, 0x17, 0xEB, 0xF8});  // print, loop
  PcOptions options;
  options.dir = dir.path();
  ChildLimits limits;
  limits.memory = std::uint64_t{2} << 20;
  PcChild pc(copy, options, limits);
  pc.printer().set_selected(true);
  std::uint64_t printed = 0;
  pc.printer().set_output([&](std::string_view bytes) { printed += bytes.size(); });
  const auto started = std::chrono::steady_clock::now();
  // No time and no end to its blocks: only the watch ends the run.
  ASSERT_EQ(pc.run(std::uint64_t{1} << 62), Stop::crashed);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_THAT(pc.crash_message(), HasSubstr("use more than 2 MiB")) << pc.crash_message();
  EXPECT_GT(printed, 0u);
}

// The peak resident size of `argv` run to its end, or of a child of its,
// whether it waited for the child or left it behind (to this process).
long peak_kilobytes(const std::vector<std::string>& argv) {
  if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) return -1;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  long peak = usage.ru_maxrss;
  for (pid_t left; (left = wait4(-1, &status, 0, &usage)) > 0 || errno == EINTR;)
    if (left > 0) peak = std::max(peak, usage.ru_maxrss);
  return peak;
}

struct Flood {
  const char* name;
  Bytes code;
};

const Flood floods[] = {
    {"palette_calls", {0xB4, 0x0B, 0xCD, 0x10, 0xEB, 0xFA}},
    {"printed_bytes", {0xB4, 0x00, 0x31, 0xD2, 0xCD, 0x17, 0xEB, 0xF8}},
};

class LoggingFlood : public testing::TestWithParam<Flood> {};

// 50 million blocks of it, some three seconds: kept whole, the palette
// calls took 80 MB and the printed bytes 45 MB.
TEST_P(LoggingFlood, KeepsMemoryBounded) {
  TempDir dir;
  Bytes copy = small_copy();
  patch_start(copy, GetParam().code);
  write_file(dir.path() / "T.COM", copy);
  const long peak = peak_kilobytes(
      {MIRALD_BINARY, "shot", (dir.path() / "T.COM").string(), "--printer", "/dev/null"});
  ASSERT_GT(peak, 0);
  EXPECT_LT(peak, 24 * 1024) << "kB";
}

INSTANTIATE_TEST_SUITE_P(Copies, LoggingFlood, testing::ValuesIn(floods), case_name);

}  // namespace
}  // namespace mirald::test
