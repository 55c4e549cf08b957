#include "machine/child_confinement.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <linux/seccomp.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "machine/system_call_filter.h"

namespace mirald {
namespace {

// The whole ruleset attribute of later kernels than our headers know:
// fields the running kernel lacks are cut off by the size passed.
struct LandlockRuleset {
  std::uint64_t handled_access_fs;
  std::uint64_t handled_access_net;
  std::uint64_t scoped;
};

constexpr std::uint64_t fs_truncate = 1ULL << 14;   // ABI 3
constexpr std::uint64_t fs_ioctl_dev = 1ULL << 15;  // ABI 5
constexpr std::uint64_t net_bind_tcp = 1ULL << 0;   // ABI 4
constexpr std::uint64_t net_connect_tcp = 1ULL << 1;
constexpr std::uint64_t scope_abstract_unix_socket = 1ULL << 0;  // ABI 6
constexpr std::uint64_t scope_signal = 1ULL << 1;

std::string reason(int error) {
  switch (error) {
    case ENOSYS:
      return "the kernel has no Landlock";
    case EOPNOTSUPP:
      return "Landlock is off in this kernel";
    default:
      return std::strerror(error);
  }
}

// Every file access the kernel's Landlock knows of is handled, so denied
// where no rule allows it; the copy's directory allows what DOS's file
// calls need: read it, and unless it is read-only write, truncate, create
// and delete plain files. Landlock's rule covers what lies beneath the
// directory as well; the DOS names reach no deeper. Empty, or why not.
std::string restrict_to_directory(int dir_fd, bool read_only) {
  const long abi =
      ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  if (abi < 1) return reason(errno);
  LandlockRuleset ruleset{};
  ruleset.handled_access_fs = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;
  if (abi >= 2) ruleset.handled_access_fs |= LANDLOCK_ACCESS_FS_REFER;
  if (abi >= 3) ruleset.handled_access_fs |= fs_truncate;
  if (abi >= 5) ruleset.handled_access_fs |= fs_ioctl_dev;
  std::size_t size = offsetof(LandlockRuleset, handled_access_net);
  if (abi >= 4) {
    ruleset.handled_access_net = net_bind_tcp | net_connect_tcp;
    size = offsetof(LandlockRuleset, scoped);
  }
  if (abi >= 6) {
    ruleset.scoped = scope_abstract_unix_socket | scope_signal;
    size = sizeof ruleset;
  }
  const int ruleset_fd =
      static_cast<int>(::syscall(SYS_landlock_create_ruleset, &ruleset, size, 0));
  if (ruleset_fd < 0) return reason(errno);
  landlock_path_beneath_attr beneath{};
  beneath.parent_fd = dir_fd;
  beneath.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
  if (!read_only)
    beneath.allowed_access |= LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_FILE |
                              LANDLOCK_ACCESS_FS_MAKE_REG | (abi >= 3 ? fs_truncate : 0);
  const bool done =
      ::syscall(SYS_landlock_add_rule, ruleset_fd, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0) == 0 &&
      ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
      ::syscall(SYS_landlock_restrict_self, ruleset_fd, 0) == 0;
  const int error = errno;
  ::close(ruleset_fd);
  return done ? "" : reason(error);
}

std::atomic<int>* denied_call_slot = nullptr;

// A call outside the list: its number for the parent, and the end. Only
// calls on the list are made here; the filter keeps SIGSYS's handler from
// being changed, and the kernel kills outright if SIGSYS is blocked.
void on_denied_call(int, siginfo_t* info, void*) {
  if (denied_call_slot) denied_call_slot->store(info->si_syscall);
  ::syscall(SYS_exit_group, denied_call_status);
}

// The calls of machine/system_calls/allowed_calls.cpp; anything else ends
// the process. The program was made when mirald was built: only the
// child's own process id goes into it here. Empty, or why not.
std::string filter_system_calls() {
  struct sigaction trap {};
  trap.sa_sigaction = on_denied_call;
  trap.sa_flags = SA_SIGINFO;
  sigemptyset(&trap.sa_mask);
  if (::sigaction(SIGSYS, &trap, nullptr) != 0) return std::strerror(errno);
  const std::vector<sock_filter> program = system_call_filter(::getpid());
  const sock_fprog loaded{static_cast<unsigned short>(program.size()),
                          const_cast<sock_filter*>(program.data())};
  // Through prctl(2), which every kernel with seccomp filters has.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &loaded) != 0)
    return std::strerror(errno);
  return "";
}

// Read without stdio, whose first use in the child (its buffer, its cold
// code) took half of the 80 us this read cost.
std::uint64_t mapped_bytes() {
  char text[64] = {};
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    if (::read(fd, text, sizeof text - 1) < 0) text[0] = 0;
    ::close(fd);
  }
  return std::strtoull(text, nullptr, 10) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

bool set_limit(int resource, rlim_t value) {
  const rlimit limit{value, value};
  return ::setrlimit(resource, &limit) == 0;
}

}  // namespace

Confinement confine_child(int dir_fd, const ChildLimits& limits, std::atomic<int>* denied_call) {
  // DOS allows 15 files open; the directory, the channel and stderr besides.
  constexpr rlim_t max_files = 32;
  Confinement confinement;
  const auto missing = [&](const char* layer, const std::string& why) {
    if (!confinement.missing.empty()) confinement.missing += "; ";
    confinement.missing += std::string(layer) + ": " + why;
  };
  // The hard limit on CPU time is for the whole session: it cannot be
  // raised again, each run only moves the soft one within it.
  const rlimit cpu{static_cast<rlim_t>(std::chrono::seconds(cpu_time_in_all).count()),
                   static_cast<rlim_t>(std::chrono::seconds(cpu_time_in_all).count())};
  if (set_limit(RLIMIT_AS, mapped_bytes() + limits.memory) &&
      set_limit(RLIMIT_FSIZE, limits.file_size) && set_limit(RLIMIT_CORE, 0) &&
      set_limit(RLIMIT_NOFILE, max_files) && set_limit(RLIMIT_NPROC, 0) &&
      ::setrlimit(RLIMIT_CPU, &cpu) == 0)
    confinement.layers = "rlimits";
  else
    missing("rlimits", std::strerror(errno));
  if (const std::string why = restrict_to_directory(dir_fd, limits.read_only); why.empty())
    confinement.layers += " landlock";
  else
    missing("landlock", why);
  denied_call_slot = denied_call;
  if (const std::string why = filter_system_calls(); why.empty())
    confinement.layers += " seccomp";
  else
    missing("seccomp", why);
  if (!confinement.layers.empty() && confinement.layers[0] == ' ') confinement.layers.erase(0, 1);
  return confinement;
}

void limit_cpu_time(std::chrono::seconds seconds) {
  rusage used{};
  ::getrusage(RUSAGE_SELF, &used);
  const auto spent = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec);
  rlimit limit{};
  ::getrlimit(RLIMIT_CPU, &limit);
  limit.rlim_cur = std::min(limit.rlim_max, spent + static_cast<rlim_t>(seconds.count()));
  ::setrlimit(RLIMIT_CPU, &limit);
}

std::string system_call_name(int number) {
  char* name = seccomp_syscall_resolve_num_arch(SCMP_ARCH_NATIVE, number);
  std::string text = name ? name : "system call " + std::to_string(number);
  std::free(name);
  return text;
}

}  // namespace mirald
