// On a kernel without Landlock the runner and shot say so once, and run;
// with --require-sandbox they refuse to run at all. A kernel without
// Landlock is played by a seccomp filter that answers its calls ENOSYS, as
// such a kernel does, around mirald.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <seccomp.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/robustness/fault_copy.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {
namespace {

using testing::HasSubstr;
using testing::Not;

// The status is the exit code, or 128 plus the signal number if the process was killed: SIGABRT,
// 6, gives 134. The output holds stdout and stderr together.
struct Ran {
  int status;
  std::string output;
};

// Runs mirald with `args`, without Landlock when `landlock` is false.
Ran run_mirald(const std::vector<std::string>& args, bool landlock, const TempDir& dir) {
  const auto log = dir.path() / "log";
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Truncating lets one test run mirald twice in the same directory and read only the later
    // output.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(out, 2);
    // The filter is loaded in the forked child, so the test process keeps its own system calls,
    // and it survives execv into mirald. Refusing the creation of a ruleset is enough, since the
    // other Landlock calls need the descriptor it returns. Status 99 marks a filter that could not
    // be set up, and 98 a failed execv, so that tests can tell these from mirald's own statuses.
    if (!landlock) {
      scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
      if (!filter ||
          seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(landlock_create_ruleset), 0) ||
          seccomp_load(filter))
        ::_exit(99);
    }
    // The pointers borrow from args, which outlives the execv; the closing null is what ends the
    // list for it.
    std::vector<char*> argv{const_cast<char*>(MIRALD_BINARY)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execv(MIRALD_BINARY, argv.data());
    ::_exit(98);
  }
  // The log is read only after the child has ended, when its output is complete.
  int status = 0;
  ::waitpid(pid, &status, 0);
  const Bytes output = file_bytes(log);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
          std::string(output.begin(), output.end())};
}

class MissingSandbox : public testing::Test {
 protected:
  void SetUp() override {
    copy_ = (dir_.path() / "T.COM").string();
    write_file(copy_, small_copy());
  }
  TempDir dir_;
  std::string copy_;
};

TEST_F(MissingSandbox, IsSaidOnceAndTheCopyRuns) {
  const Ran ran = run_mirald({"shot", copy_}, false, dir_);
  ASSERT_NE(ran.status, 99) << "no seccomp here to play the kernel";
  EXPECT_EQ(ran.status, 0) << ran.output;
  const std::string said =
      "mirald shot: the sandbox runs without landlock: the kernel has no Landlock; the emulated "
      "DOS still keeps the copy to its own two files\n";
  EXPECT_THAT(ran.output, HasSubstr(said));
  // The first and last places where the message is found are equal only if it occurs once.
  EXPECT_EQ(ran.output.find(said), ran.output.rfind(said)) << "said once";
  EXPECT_THAT(ran.output, HasSubstr("ligne 1")) << "the copy ran";
}

TEST_F(MissingSandbox, RequireSandboxRefusesToRun) {
  const Ran ran = run_mirald({"shot", copy_, "--require-sandbox"}, false, dir_);
  ASSERT_NE(ran.status, 99) << "no seccomp here to play the kernel";
  EXPECT_EQ(ran.status, 2) << ran.output;
  // Compares the whole output, so a screen printed by a copy that ran after all would fail the
  // test too.
  EXPECT_EQ(ran.output,
            "mirald shot: --require-sandbox: the sandbox lacks landlock: the kernel has no "
            "Landlock\n");
}

TEST_F(MissingSandbox, RequireSandboxRunsWhereEveryLayerIs) {
  // The first run, without the flag, finds out whether this kernel has each layer; if mirald
  // reports one as lacking, the test is skipped, since a refusal would then be right.
  const Ran probe = run_mirald({"shot", copy_}, true, dir_);
  if (probe.output.find("the sandbox runs without") != std::string::npos)
    GTEST_SKIP() << "this kernel lacks a layer: " << probe.output;
  const Ran ran = run_mirald({"shot", copy_, "--require-sandbox"}, true, dir_);
  EXPECT_EQ(ran.status, 0) << ran.output;
  EXPECT_THAT(ran.output, Not(HasSubstr("sandbox")));
}

}  // namespace
}  // namespace mirald::test
