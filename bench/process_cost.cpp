/*
 * Spawns a program, blocks until it ends and makes a cost from the clock and from wait4's resource
 * usage. Orphans of the program pass to this process, which finds them by comparing its children
 * before and after the run. That holds only while no other thread starts children meanwhile.
 */
#include "bench/process_cost.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <set>
#include <stdexcept>

extern char** environ;

namespace mirald::bench {

namespace {

// This process's children now, of all its threads.
std::set<pid_t> children() {
  std::set<pid_t> pids;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    // The kernel lists a child under the thread that created it, so one thread's file alone could
    // miss some.
    std::ifstream list(task.path() / "children");
    for (pid_t pid; list >> pid;) pids.insert(pid);
  }
  return pids;
}

}  // namespace

ProcessCost run_to_end(const std::vector<std::string>& argv, const std::filesystem::path& dir) {
  // What the program leaves behind comes to this process (mirald shot
  // kills its engine's child and does not wait for it to be taken apart):
  // reaped after the time is taken, its page faults count as the
  // program's.
  static const bool reaper = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  // Taken before the spawn: a child that was already running must not be waited for below, where
  // the wait would block until it ended.
  const std::set<pid_t> before = reaper ? children() : std::set<pid_t>{};
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The actions run in the order added, so descriptor 1 is already /dev/null when it is copied to
  // 2.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  // Searches no PATH, so argv[0] has to be a path. The error is the return value, not errno.
  const int error = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(argv[0] + " failed in the bench");
  ProcessCost cost{std::chrono::duration<double>(end - start).count(),
                   static_cast<double>(usage.ru_minflt + usage.ru_majflt),
                   static_cast<double>(usage.ru_maxrss)};
  if (!reaper) return cost;
  for (const pid_t left : children()) {
    if (before.contains(left)) continue;
    rusage its{};
    while (::wait4(left, &status, 0, &its) < 0 && errno == EINTR) {
    }
    // Faults add up, while the peak is the larger one: 9000 and 12000 KiB give 12000.
    cost.page_faults += static_cast<double>(its.ru_minflt + its.ru_majflt);
    cost.peak_kib = std::max(cost.peak_kib, static_cast<double>(its.ru_maxrss));
  }
  return cost;
}

}  // namespace mirald::bench
