/*
 * Starts a child with its input and output redirected, then polls for its end without blocking the
 * test. The constructor either leaves a running child or throws. From then on the stored status
 * tells whether the child has been reaped: wait_for sets it once, and the destructor signals the
 * child only while it is unset.
 */
#include "tests/dos/background_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "tests/dos/subprocess.h"

namespace mirald::test {
namespace {

// A death by signal is reported as shells do, as 128 plus the signal: SIGKILL, 9, gives 137.
int status_of(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

}  // namespace

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv,
                                     const std::vector<std::string>& environment,
                                     const std::filesystem::path& output, int extra_fd,
                                     const std::filesystem::path& extra_file) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // This must follow the opening of standard output, since the actions run in order and it
  // duplicates that descriptor.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  if (extra_fd >= 0)
    posix_spawn_file_actions_addopen(&actions, extra_fd, extra_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> args = argv;
  std::vector<std::string> env = merged_environment(environment);
  auto arg_pointers = c_strings(args);
  auto env_pointers = c_strings(env);
  // The error comes back as the result, not in errno.
  const int spawned = posix_spawnp(&pid_, args[0].c_str(), &actions, nullptr, arg_pointers.data(),
                                   env_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0)
    throw std::system_error(spawned, std::generic_category(), "cannot start " + args[0]);
}

// SIGTERM first, so that an X server removes its lock file.
BackgroundProcess::~BackgroundProcess() {
  // Once reaped, the process number may belong to another program, which must not be signalled.
  if (status_) return;
  kill(pid_, SIGTERM);
  if (wait_for(std::chrono::seconds(1))) return;
  kill(pid_, SIGKILL);
  int wait_status = 0;
  while (waitpid(pid_, &wait_status, 0) < 0 && errno == EINTR) {
  }
}

std::optional<int> BackgroundProcess::wait_for(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The child is checked before the deadline, so a limit of zero still looks once.
  while (!status_) {
    int wait_status = 0;
    const pid_t done = waitpid(pid_, &wait_status, WNOHANG);
    if (done == pid_) {
      status_ = status_of(wait_status);
    } else if (std::chrono::steady_clock::now() >= deadline) {
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return status_;
}

}  // namespace mirald::test
