/*
 * Runs a command as a child process, feeds it a job through one pipe and collects the end of its
 * output and errors from a second. Both go on in a single poll loop, which also looks for the
 * command's exit as it turns. The output passes through drain and keep, which hold on to its last
 * bytes only, and status_text words a bad end.
 */
#include "cli/print_job.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace mirald::cli {
namespace {

// A file descriptor closed when it goes.
class Fd {
 public:
  Fd() = default;
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // The descriptor held before is closed first, so an Fd owns at most one; without an argument it
  // ends up holding -1, which the poll loop reads as closed.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// Close-on-exec leaves the child only the ends duplicated onto 0, 1 and 2. On failure errno still
// holds the reason for the caller.
bool make_pipe(Fd& read_end, Fd& write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read_end.reset(fds[0]);
  write_end.reset(fds[1]);
  return true;
}

void keep(std::string& tail, const char* data, std::size_t size) {
  tail.append(data, size);
  // With 4096 bytes held and 100 more added, the oldest 100 go.
  if (tail.size() > kept_output) tail.erase(0, tail.size() - kept_output);
}

// Reads what is there without waiting; false at the end of the output.
bool drain(int fd, std::string& tail) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      keep(tail, buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN means empty for now with a writer still there; 0 bytes or another error ends the
    // output for good.
    return n < 0 && errno == EAGAIN;
  }
}

std::string status_text(int status) {
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    return "was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + ")";
  }
  return "stopped";
}

}  // namespace

PrintJobResult run_print_job(const std::vector<std::string>& command, std::string_view job) {
  PrintJobResult result;
  Fd in_read, in_write, out_read, out_write;
  if (!make_pipe(in_read, in_write) || !make_pipe(out_read, out_write)) {
    result.ok = false;
    result.failure = std::string("cannot start: ") + std::strerror(errno);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_read.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out_write.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out_write.get(), STDERR_FILENO);
  // posix_spawnp wants writable char pointers, so the words are copied, and the copies must live
  // until it returns. The command must hold at least the program.
  std::vector<std::string> words = command;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copies by now. Were out_write kept open here, the output would never
  // reach its end; were in_read kept, a write to a command that stopped reading would not give
  // EPIPE.
  in_read.reset();
  out_write.reset();
  if (error != 0) {
    result.ok = false;
    result.failure = std::string("cannot start: ") + std::strerror(error);
    return result;
  }
  fcntl(in_write.get(), F_SETFL, O_NONBLOCK);
  fcntl(out_read.get(), F_SETFL, O_NONBLOCK);

  // A command that stops reading early must not kill us with SIGPIPE: the
  // signal is held back while we write, and dropped.
  sigset_t pipe_only, old_mask;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old_mask);
  bool taken = true;
  // An empty job leaves nothing to write, so the command gets its end of input at once.
  if (job.empty()) in_write.reset();
  int status = 0;
  bool exited = false;
  bool output_open = true;
  // The job goes in while the output comes out, so that neither pipe
  // fills; the output is read until the command ends, not until the pipe
  // closes, since something it started may hold the pipe for long.
  while (!exited) {
    // With both pipes done there is nothing left to poll, so this waits for the exit without a
    // time limit.
    if (in_write.get() < 0 && !output_open) {
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    pollfd fds[2];
    nfds_t n = 0;
    if (in_write.get() >= 0) fds[n++] = {in_write.get(), POLLOUT, 0};
    if (output_open) fds[n++] = {out_read.get(), POLLIN, 0};
    // The timeout lets the loop notice the exit within about 100 ms even when another process
    // holds the output pipe open and silent.
    if (::poll(fds, n, 100) < 0 && errno != EINTR) break;
    if (in_write.get() >= 0) {
      // Tried whatever poll reported: the pipe does not block, and EAGAIN just leaves the rest of
      // the job for the next turn.
      const ssize_t w = ::write(in_write.get(), job.data(), job.size());
      if (w > 0) job.remove_prefix(static_cast<std::size_t>(w));
      if (w < 0 && errno != EAGAIN && errno != EINTR) {
        taken = false;
        if (errno == EPIPE) {
          const timespec zero{};
          // The blocked SIGPIPE is pending now; it is taken off here, or it would strike once the
          // old mask is back.
          sigtimedwait(&pipe_only, nullptr, &zero);
        }
      }
      if (job.empty() || !taken) in_write.reset();
    }
    if (output_open) output_open = drain(out_read.get(), result.last_output);
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    exited = done == pid || (done < 0 && errno != EINTR);
  }
  // Fetches what the command wrote between the last drain and its exit.
  if (output_open) drain(out_read.get(), result.last_output);
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  if (in_write.get() >= 0 && !job.empty()) taken = false;
  if (!taken) {
    result.ok = false;
    result.failure = "did not take the whole job";
  }
  // A bad exit status replaces the message about the job: a command that exits with 1 unread is
  // reported as "exited with status 1".
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result.ok = false;
    result.failure = status_text(status);
  }
  return result;
}

}  // namespace mirald::cli
