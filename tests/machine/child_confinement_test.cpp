// The engine child's confinement, applied for real in a forked process that
// then tries what a taken-over engine might: each denied action fails, or
// ends the process with the call named, and the controls still work.
#include "machine/child_confinement.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "machine/system_call_filter.h"
#include "machine/system_calls/allowed_calls.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {
namespace {

// What the child reports with its status.
constexpr int done = 0;          // the action went as the case expects
constexpr int wrong = 1;         // it did not
constexpr int not_in_force = 2;  // the layer the case needs is missing here

struct Denied {
  const char* name;
  bool read_only;
  const char* layer;  // the layer the case tests
  // Runs in the confined child with the directory's path; true when it
  // went as expected. Unused for a case that the kernel ends.
  std::function<bool(const std::string& dir)> act;
  long ending_call = -1;  // the call that ends the child, or -1
};

void PrintTo(const Denied& c, std::ostream* os) { *os << c.name; }

bool refused(int result) { return result < 0 && (errno == EACCES || errno == EPERM); }

const Denied denied_cases[] = {
    {"read_inside", false, "landlock",
     [](const std::string& dir) { return ::open((dir + "/A.TXT").c_str(), O_RDONLY) >= 0; }},
    {"write_inside", false, "landlock",
     [](const std::string& dir) { return ::open((dir + "/A.TXT").c_str(), O_WRONLY) >= 0; }},
    {"create_inside", false, "landlock",
     [](const std::string& dir) {
       return ::open((dir + "/NEW.TXT").c_str(), O_WRONLY | O_CREAT, 0600) >= 0;
     }},
    {"read_outside", false, "landlock",
     [](const std::string&) { return refused(::open("/etc/passwd", O_RDONLY)); }},
    {"list_outside", false, "landlock",
     [](const std::string&) { return refused(::open("/", O_RDONLY | O_DIRECTORY)); }},
    {"read_under_read_only", true, "landlock",
     [](const std::string& dir) { return ::open((dir + "/A.TXT").c_str(), O_RDONLY) >= 0; }},
    {"write_under_read_only", true, "landlock",
     [](const std::string& dir) { return refused(::open((dir + "/A.TXT").c_str(), O_WRONLY)); }},
    {"truncate_under_read_only", true, "landlock",
     [](const std::string& dir) {
       return refused(::open((dir + "/A.TXT").c_str(), O_RDONLY | O_TRUNC));
     }},
    {"create_under_read_only", true, "landlock",
     [](const std::string& dir) {
       return refused(::open((dir + "/NEW.TXT").c_str(), O_WRONLY | O_CREAT, 0600));
     }},
    {"delete_under_read_only", true, "landlock",
     [](const std::string& dir) {
       return refused(::unlinkat(AT_FDCWD, (dir + "/A.TXT").c_str(), 0));
     }},
    {"socket", false, "seccomp",
     [](const std::string&) { return ::socket(AF_INET, SOCK_STREAM, 0) < 0; }, SYS_socket},
    {"exec", false, "seccomp",
     [](const std::string&) {
       char* const argv[] = {const_cast<char*>("true"), nullptr};
       ::execve("/bin/true", argv, nullptr);
       return false;
     },
     SYS_execve},
    {"signal_another_process", false, "seccomp",
     [](const std::string&) { return ::kill(1, 0) < 0; }, SYS_kill},
    {"signal_itself", false, "seccomp",
     [](const std::string&) { return ::syscall(SYS_tgkill, ::getpid(), ::gettid(), 0) == 0; }},
    {"signal_init", false, "seccomp",
     [](const std::string&) { return ::syscall(SYS_tgkill, 1, 1, 0) < 0; }, SYS_tgkill},
    {"an_unlisted_call", false, "seccomp",
     [](const std::string&) {
       utsname name;
       return ::uname(&name) < 0;
     },
     SYS_uname},
};

class ChildConfinement : public testing::TestWithParam<Denied> {
 protected:
  TempDir dir;
};

TEST_P(ChildConfinement, DeniesWhatTheDosLayerDoesNotNeed) {
  const Denied& c = GetParam();
  std::ofstream(dir.path() / "A.TXT") << "kept";
  auto* denied = static_cast<std::atomic<int>*>(::mmap(nullptr, sizeof(std::atomic<int>),
                                                       PROT_READ | PROT_WRITE,
                                                       MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(denied, MAP_FAILED);
  new (denied) std::atomic<int>(-1);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int dir_fd = ::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ChildLimits limits;
    limits.read_only = c.read_only;
    const Confinement confinement = confine_child(dir_fd, limits, denied);
    if (confinement.layers.find(c.layer) == std::string::npos) ::_exit(not_in_force);
    ::_exit(c.act(dir.path().string()) ? done : wrong);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  const int call = denied->load();
  ::munmap(denied, sizeof(std::atomic<int>));
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == not_in_force) GTEST_SKIP() << "no " << c.layer << " here";
  if (c.ending_call >= 0) {
    EXPECT_EQ(WEXITSTATUS(status), denied_call_status);
    EXPECT_EQ(call, c.ending_call) << system_call_name(call);
  } else {
    EXPECT_EQ(WEXITSTATUS(status), done);
    EXPECT_EQ(call, -1) << system_call_name(call);
  }
  EXPECT_EQ(TempDir::read(dir.path() / "A.TXT"), "kept");
}

INSTANTIATE_TEST_SUITE_P(Actions, ChildConfinement, testing::ValuesIn(denied_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The CPU time of the whole session has a hard bound (which a process
// without CAP_SYS_RESOURCE cannot raise again); each run moves the soft
// limit within it.
TEST(ChildConfinement, BoundsTheCpuTimeForGood) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const int dir_fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    const Confinement confinement = confine_child(dir_fd, ChildLimits{}, nullptr);
    if (confinement.layers.find("rlimits") == std::string::npos) ::_exit(not_in_force);
    limit_cpu_time(std::chrono::seconds(30));
    rlimit limit{};
    ::getrlimit(RLIMIT_CPU, &limit);
    const auto in_all = static_cast<rlim_t>(std::chrono::seconds(cpu_time_in_all).count());
    ::_exit(limit.rlim_max == in_all && limit.rlim_cur <= 31 ? done : wrong);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == not_in_force) GTEST_SKIP() << "no rlimits here";
  EXPECT_EQ(WEXITSTATUS(status), done);
}

// No child runs libseccomp, yet each loads what libseccomp makes of the
// list for that very child.
TEST(ChildConfinement, LoadsWhatLibseccompMakesOfTheList) {
  for (const pid_t self : {::getpid(), pid_t{1}, pid_t{4194304}}) {
    const std::vector<sock_filter> loaded = system_call_filter(self);
    const std::vector<sock_filter> made = allowed_calls_program(self);
    ASSERT_EQ(loaded.size(), made.size()) << "process " << self;
    for (std::size_t i = 0; i < made.size(); ++i) {
      EXPECT_EQ(loaded[i].code, made[i].code) << "instruction " << i << ", process " << self;
      EXPECT_EQ(loaded[i].jt, made[i].jt) << "instruction " << i << ", process " << self;
      EXPECT_EQ(loaded[i].jf, made[i].jf) << "instruction " << i << ", process " << self;
      EXPECT_EQ(loaded[i].k, made[i].k) << "instruction " << i << ", process " << self;
    }
  }
}

TEST(ChildConfinement, NamesSystemCalls) {
  EXPECT_EQ(system_call_name(SYS_socket), "socket");
  EXPECT_EQ(system_call_name(SYS_execve), "execve");
}

}  // namespace
}  // namespace mirald::test
