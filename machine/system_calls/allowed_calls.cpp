#include "machine/system_calls/allowed_calls.h"

#include <seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace mirald {
namespace {

bool add_allowed_calls(scmp_filter_ctx filter, pid_t self) {
  const int allowed[] = {
      SCMP_SYS(read),
      SCMP_SYS(sendto),
      SCMP_SYS(recvfrom),
      SCMP_SYS(sendmsg),
      SCMP_SYS(recvmsg),
      SCMP_SYS(write),
      SCMP_SYS(readv),
      SCMP_SYS(writev),
      SCMP_SYS(pread64),
      SCMP_SYS(pwrite64),
      SCMP_SYS(close),
      SCMP_SYS(lseek),
      SCMP_SYS(fstat),
      SCMP_SYS(newfstatat),
      SCMP_SYS(statx),
      SCMP_SYS(openat),
      SCMP_SYS(getdents64),
      SCMP_SYS(unlinkat),
      SCMP_SYS(ftruncate),
      SCMP_SYS(fsync),
      SCMP_SYS(fdatasync),
      SCMP_SYS(fcntl),
      SCMP_SYS(mmap),
      SCMP_SYS(munmap),
      SCMP_SYS(mprotect),
      SCMP_SYS(mremap),
      SCMP_SYS(madvise),
      SCMP_SYS(brk),
      SCMP_SYS(futex),
      SCMP_SYS(exit),
      SCMP_SYS(exit_group),
      SCMP_SYS(rt_sigreturn),
      SCMP_SYS(rt_sigprocmask),
      SCMP_SYS(getpid),
      SCMP_SYS(gettid),
      SCMP_SYS(getrusage),
      SCMP_SYS(clock_gettime),
      SCMP_SYS(gettimeofday),
      SCMP_SYS(sched_yield),
      SCMP_SYS(getrandom),
      SCMP_SYS(restart_syscall),
  };
  bool ok = true;
  for (int call : allowed) ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0;
  // The sanitizers' runtime gives its signal handlers a stack of their own.
  ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(sigaltstack), 0) == 0;
  // Its own limits only (the CPU time of each run), and signals to itself
  // only (abort()).
  const scmp_arg_cmp self_limits{0, SCMP_CMP_EQ, 0, 0};
  const scmp_arg_cmp self_signals{0, SCMP_CMP_EQ, static_cast<scmp_datum_t>(self), 0};
  ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 1, self_limits) == 0;
  ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1, self_signals) == 0;
  // Signal handlers, but none for SIGSYS but the child's own.
  const scmp_arg_cmp not_sigsys{0, SCMP_CMP_NE, SIGSYS, 0};
  ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(rt_sigaction), 1, not_sigsys) == 0;
  return ok;
}

std::runtime_error failure(const std::string& what, int error) {
  return std::runtime_error("libseccomp cannot " + what + ": " + std::strerror(error));
}

}  // namespace

std::vector<sock_filter> allowed_calls_program(pid_t self) {
  // The program goes in through prctl(2), which every kernel with seccomp
  // filters has. (libseccomp's level 2, seccomp(2), leaves the number of a
  // denied call unresolved without its probes in libseccomp 2.5.)
  seccomp_api_set(1);
  const std::unique_ptr<void, decltype(&seccomp_release)> filter(seccomp_init(SCMP_ACT_TRAP),
                                                                 &seccomp_release);
  if (!filter) throw std::runtime_error("libseccomp cannot make a filter");
  // A binary tree of the call numbers, not a chain: the kernel runs the
  // program for every call number once as it loads it (to know which
  // calls it may allow without running it), which took 0.2 ms of each
  // child's start on the chain.
  if (seccomp_attr_set(filter.get(), SCMP_FLTATR_CTL_OPTIMIZE, 2) != 0 ||
      !add_allowed_calls(filter.get(), self))
    throw std::runtime_error("libseccomp cannot build the filter");
  const int fd = ::memfd_create("seccomp program", MFD_CLOEXEC);
  if (fd < 0) throw failure("export the program", errno);
  std::vector<sock_filter> program;
  const int exported = seccomp_export_bpf(filter.get(), fd);
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (exported == 0 && size > 0 && size % sizeof(sock_filter) == 0) {
    program.resize(static_cast<std::size_t>(size) / sizeof(sock_filter));
    if (::pread(fd, program.data(), static_cast<std::size_t>(size), 0) != size) program.clear();
  }
  ::close(fd);
  if (program.empty()) throw failure("export the program", exported < 0 ? -exported : EIO);
  return program;
}

}  // namespace mirald
