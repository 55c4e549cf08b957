// The runner and its engine child share one processor for an exchange, and
// the runner gets its own processors back each time the copy waits: were
// they kept, a runner woken by a key could run on that one processor only.
#include "machine/shared_processor.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "machine/pc_child.h"
#include "tests/machine/code16.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {
namespace {

cpu_set_t processors_of(pid_t pid) {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(::sched_getaffinity(pid, sizeof set, &set), 0);
  return set;
}

bool same(const cpu_set_t& a, const cpu_set_t& b) { return CPU_EQUAL(&a, &b); }

// The processors the test may use, as a list.
std::vector<int> allowed() {
  const cpu_set_t set = processors_of(0);
  std::vector<int> cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  return cpus;
}

// The caller's set before the exchange: all it may use, or the first
// `count` of them.
struct CallerSet {
  const char* name;
  std::size_t count;  // 0: all
};

class SharedProcessorOf : public testing::TestWithParam<CallerSet> {
 protected:
  void SetUp() override {
    saved_ = processors_of(0);
    const std::vector<int> cpus = allowed();
    if (GetParam().count > cpus.size()) GTEST_SKIP() << "fewer processors than the case needs";
    if (GetParam().count > 0) {
      cpu_set_t set;
      CPU_ZERO(&set);
      for (std::size_t i = 0; i < GetParam().count; ++i) CPU_SET(cpus[i], &set);
      ASSERT_EQ(::sched_setaffinity(0, sizeof set, &set), 0);
    }
    caller_ = processors_of(0);
  }
  void TearDown() override { ::sched_setaffinity(0, sizeof saved_, &saved_); }

  cpu_set_t saved_{}, caller_{};
};

// A child that only sleeps, killed at the end of the test.
class Sleeper {
 public:
  Sleeper() : pid_(::fork()) {
    if (pid_ == 0) {
      ::pause();
      ::_exit(0);
    }
  }
  ~Sleeper() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_;
};

TEST_P(SharedProcessorOf, BindsBothToTheCallersProcessorAndGivesItsOwnBack) {
  Sleeper other;
  SharedProcessor shared;
  shared.join(other.pid());
  const cpu_set_t during = processors_of(0);
  EXPECT_EQ(CPU_COUNT(&during), 1);
  EXPECT_TRUE(same(processors_of(other.pid()), during));
  // A second join while bound must not take the one processor for the
  // caller's own.
  shared.join(other.pid());
  shared.release();
  EXPECT_TRUE(same(processors_of(0), caller_));
}

TEST_P(SharedProcessorOf, ACopyWaitingGivesTheRunnerItsProcessorsBack) {
  TempDir dir;
  Code code;
  const std::uint16_t loop = code.here();
  code.mov(R16::ax, 0x0000).interrupt(0x16).jump(loop);
  PcOptions options;
  options.dir = dir.path();
  options.any_file_name = true;
  PcChild pc(code.image(), options);
  for (const std::uint8_t ch : {'a', 'b'}) {
    ASSERT_EQ(pc.run(100'000), Stop::waiting);
    EXPECT_TRUE(same(processors_of(0), caller_)) << "after a run that ended waiting";
    pc.keyboard().push({ch, 0x1E});
  }
}

constexpr CallerSet caller_sets[] = {{"every_processor", 0}, {"the_first_two", 2}};
INSTANTIATE_TEST_SUITE_P(CallerSets, SharedProcessorOf, testing::ValuesIn(caller_sets), case_name);

}  // namespace
}  // namespace mirald::test
