#include "cli/printer_output.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>

extern char** environ;

namespace mirald::cli {
namespace {

// Writes the whole job to a pipe; a command that stops reading early must
// not kill us with SIGPIPE, so the signal is held back and dropped here.
bool write_all(int fd, std::string_view data) {
  sigset_t pipe_only, old;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old);
  bool ok = true;
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  if (!ok && errno == EPIPE) {
    const timespec zero{};
    sigtimedwait(&pipe_only, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return ok;
}

}  // namespace

PrinterOutput::PrinterOutput(std::optional<std::filesystem::path> file,
                             std::vector<std::string> command, std::string program_name)
    : file_(std::move(file)),
      command_(std::move(command)),
      program_name_(std::move(program_name)) {}

void PrinterOutput::hand_on(Printer& printer) {
  if (printer.refusing()) return;
  std::string job = printer.take_new();
  if (job.empty()) return;
  if (file_) append_to_file(job);
  if (!command_.empty()) run_command(job);
}

void PrinterOutput::append_to_file(std::string_view job) {
  std::ofstream out(*file_, std::ios::binary | std::ios::app);
  out.write(job.data(), static_cast<std::streamsize>(job.size()));
  out.close();
  if (!out)
    std::cerr << program_name_ << ": cannot write the printer output to " << file_->string()
              << '\n';
}

void PrinterOutput::run_command(std::string_view job) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    std::cerr << program_name_ << ": cannot start " << command_[0] << ": " << std::strerror(errno)
              << '\n';
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], STDIN_FILENO);
  std::vector<char*> argv;
  for (std::string& word : command_) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[0]);
  if (error != 0) {
    ::close(pipe_fds[1]);
    std::cerr << program_name_ << ": cannot start " << command_[0] << ": " << std::strerror(error)
              << '\n';
    return;
  }
  bool written = write_all(pipe_fds[1], job);
  ::close(pipe_fds[1]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!written)
    std::cerr << program_name_ << ": " << command_[0] << " did not take the whole job\n";
  else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    std::cerr << program_name_ << ": " << command_[0] << " failed with the printer job\n";
}

}  // namespace mirald::cli
