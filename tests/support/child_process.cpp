/*
 * Starts other programs for the tests and watches how they end. A program is either run to its end
 * with its output collected through pipes, or started as a ChildProcess on a pseudo-terminal, on a
 * socket pair or in the background. Where the code forks, Exec prepares arguments and environment
 * beforehand, so that the child has little left to do but set its descriptors and exec. A
 * ChildProcess then owns the process and its one descriptor: typing and reading go through that
 * descriptor, and its waiting and stopping end in reap(), which records the exit status once.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

extern char** environ;

namespace mirald::test {
namespace {

constexpr unsigned short terminal_rows = 25, terminal_columns = 80;
// reap_step is the pause between two looks in wait_end(); stop_grace is how long stop() waits
// after SIGTERM before it sends SIGKILL.
constexpr milliseconds reap_step{1};
constexpr milliseconds stop_grace{1000};

std::system_error last_error(const std::string& what) {
  return std::system_error(errno, std::generic_category(), what);
}

// This process's environment with `overrides` added or replacing.
std::vector<std::string> merged_environment(const std::vector<std::string>& overrides) {
  std::vector<std::string> merged;
  // An entry without '=' counts as all name, since substr() then takes the whole of it. With the
  // override TERM=dumb, an inherited TERM=xterm has the same name and is left out below.
  auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view current = *entry;
    bool replaced = false;
    for (const auto& o : overrides) replaced = replaced || name_of(o) == name_of(current);
    if (!replaced) merged.emplace_back(current);
  }
  merged.insert(merged.end(), overrides.begin(), overrides.end());
  return merged;
}

// Pointers to the strings, ending in a null pointer, for the exec calls.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  // The pointers lead into the strings themselves, so the vector passed in must outlive them and
  // must not be changed while they are in use.
  std::vector<char*> pointers;
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Follows the shell's convention: exit(3) gives 3, and death by SIGKILL, signal 9, gives 137.
int status_of(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

// Time left for poll(). Rounding up turns 0.4 ms into 1, so a caller does not spin on zero
// timeouts just before the deadline; a deadline already past gives 0, because poll() takes a
// negative timeout as no limit.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// The argument and environment vectors, built before a fork: the child may
// only make calls that are safe there.
struct Exec {
  // Members are initialised in the order they are declared, so args and env must stay declared
  // before argv and envp, which point into them. For the same reason a copied Exec would still
  // point into the first one.
  explicit Exec(const Spawn& spawn)
      : args(spawn.argv),
        env(merged_environment(spawn.env)),
        argv(c_strings(args)),
        envp(c_strings(env)),
        dir(spawn.dir) {}
  // Runs in the child only. It leaves by _exit(), which skips the exit handlers and buffered
  // output inherited from the test: 126 when the directory cannot be entered, 127 when the program
  // cannot be started.
  [[noreturn]] void run() {
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  std::vector<std::string> args, env;
  std::vector<char*> argv, envp;
  std::filesystem::path dir;
};

// Reads the pipes to their end, each into its string.
void drain(std::vector<std::pair<int, std::string*>> pipes) {
  // Both pipes are polled together, because a program blocked on one full pipe would never close
  // the other.
  while (!pipes.empty()) {
    std::vector<pollfd> fds;
    for (const auto& [fd, out] : pipes) fds.push_back({fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Goes backwards so that erasing pipe i leaves the lower indexes of fds and pipes matching.
    for (std::size_t i = fds.size(); i-- > 0;) {
      // A hang-up without data also sets revents; the read then returns 0 and the pipe is closed.
      if (fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        pipes[i].second->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        pipes.erase(pipes.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
  // Pipes are left here only when poll() itself failed.
  for (const auto& [fd, out] : pipes) close(fd);
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv,
                          const std::vector<std::string>& environment, Errors errors) {
  // The -1 stays in err when errors share the output pipe, and the later steps test for it.
  int out[2], err[2] = {-1, -1};
  if (pipe(out) != 0) throw last_error("pipe");
  if (errors == Errors::apart && pipe(err) != 0) {
    close(out[0]);
    close(out[1]);
    throw last_error("pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries these actions out in the order they are added, so out[1] may be closed only
  // after its last dup2.
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (errors == Errors::apart) {
    posix_spawn_file_actions_addclose(&actions, err[0]);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, err[1]);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
  }
  posix_spawn_file_actions_addclose(&actions, out[1]);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

  Exec exec(Spawn{argv, environment, {}});
  pid_t pid;
  const int spawned =
      posix_spawnp(&pid, exec.argv[0], &actions, nullptr, exec.argv.data(), exec.envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write ends must go before drain(), which otherwise would never see the end of the
  // pipes.
  close(out[1]);
  if (err[1] >= 0) close(err[1]);
  // posix_spawnp() returns its error number, so errno is not consulted here.
  if (spawned != 0) {
    close(out[0]);
    if (err[0] >= 0) close(err[0]);
    throw std::system_error(spawned, std::generic_category(), "cannot start " + argv[0]);
  }
  ProcessResult result;
  std::vector<std::pair<int, std::string*>> pipes = {{out[0], &result.output}};
  if (err[0] >= 0) pipes.emplace_back(err[0], &result.errors);
  drain(std::move(pipes));
  // Waiting comes after draining: a program with more output than a pipe holds would not end until
  // someone read it.
  int wait_status = 0;
  while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
  }
  result.status = status_of(wait_status);
  return result;
}

bool in_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view rest = path;
  while (!rest.empty()) {
    // An empty element, as in "/bin::/usr/bin", leaves the bare name, which is looked up in the
    // current directory.
    const auto colon = rest.find(':');
    const std::filesystem::path candidate = std::filesystem::path(rest.substr(0, colon)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  }
  return false;
}

ChildProcess::ChildProcess(pid_t pid, int terminal_fd)
    : pid_(pid), terminal_fd_(terminal_fd), started_(Clock::now()) {}

ChildProcess ChildProcess::in_terminal(const Spawn& spawn) {
  Exec exec(spawn);
  winsize size{terminal_rows, terminal_columns, 0, 0};
  int fd = -1;
  // Taken before the fork and stored over the constructor's later time, so that started_ covers
  // the cost of starting.
  const Clock::time_point before = Clock::now();
  const pid_t pid = forkpty(&fd, nullptr, nullptr, &size);
  if (pid < 0) throw last_error("cannot start a program in a pseudo-terminal");
  if (pid == 0) exec.run();
  // Non-blocking, so a read or write that finds nothing to do returns EAGAIN, which type() and
  // read_burst() retry.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  ChildProcess child(pid, fd);
  child.started_ = before;
  return child;
}

ChildProcess ChildProcess::on_socket(const Spawn& spawn) {
  Exec exec(spawn);
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) throw last_error("cannot make a socket pair");
  const Clock::time_point before = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw last_error("cannot start " + spawn.argv[0]);
  if (pid == 0) {
    close(ends[0]);
    dup2(ends[1], STDIN_FILENO);
    dup2(ends[1], STDOUT_FILENO);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDERR_FILENO);
    exec.run();
  }
  // With the parent's copy closed, reading meets the end of the stream once the child's side is
  // gone.
  close(ends[1]);
  fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  ChildProcess child(pid, ends[0]);
  child.started_ = before;
  return child;
}

ChildProcess ChildProcess::in_background(const Spawn& spawn, const std::filesystem::path& log,
                                         int extra_fd, const std::filesystem::path& extra_file) {
  Exec exec(spawn);
  const std::string output = log.empty() ? "/dev/null" : log.string();
  const Clock::time_point before = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw last_error("cannot start " + spawn.argv[0]);
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    if (in > STDERR_FILENO) close(in);
    if (out > STDERR_FILENO) close(out);
    if (extra_fd >= 0) {
      const int extra = open(extra_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      // open() may happen to return extra_fd itself; it is then neither duplicated nor closed, as
      // closing would lose it.
      if (extra < 0 || (extra != extra_fd && dup2(extra, extra_fd) < 0)) _exit(126);
      if (extra != extra_fd) close(extra);
    }
    exec.run();
  }
  ChildProcess child(pid, -1);
  child.started_ = before;
  return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_),
      terminal_fd_(other.terminal_fd_),
      reaped_(other.reaped_),
      status_(other.status_),
      lifetime_peak_kib_(other.lifetime_peak_kib_),
      started_(other.started_) {
  // The emptied object's destructor now neither stops the process nor closes the descriptor.
  other.pid_ = -1;
  other.terminal_fd_ = -1;
}

ChildProcess::~ChildProcess() {
  // Stops before closing, since wait_end() still drains the terminal.
  if (pid_ > 0) stop();
  if (terminal_fd_ >= 0) close(terminal_fd_);
}

void ChildProcess::type(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(terminal_fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      throw last_error("cannot type into the pseudo-terminal");
    }
    // A write may take only part of the bytes; the rest goes round again.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The limit bounds the wait for the first bytes; after each read the deadline becomes quiet from
// then. With quiet 50 and limit 1000, bytes at 300 ms move it to 350 ms, so steady output can
// outlast the limit. Nothing read gives an empty optional.
std::optional<Burst> ChildProcess::read_burst(milliseconds quiet, milliseconds limit) {
  std::optional<Burst> burst;
  Clock::time_point deadline = Clock::now() + limit;
  for (;;) {
    pollfd fd{terminal_fd_, POLLIN, 0};
    const int ready = poll(&fd, 1, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return burst;
    char buffer[8192];
    const ssize_t n = read(terminal_fd_, buffer, sizeof buffer);
    if (n <= 0) {
      // EIO: the program has ended and closed the terminal.
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      return burst;
    }
    const Clock::time_point now = Clock::now();
    if (!burst) burst = Burst{{}, now, now};
    burst->bytes.append(buffer, static_cast<std::size_t>(n));
    burst->last = now;
    deadline = now + quiet;
  }
}

// The pattern must lie whole within one burst: bursts are not joined, and those without it are
// dropped.
Burst ChildProcess::read_until(std::string_view pattern, milliseconds quiet, milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    auto burst = read_burst(quiet, std::chrono::ceil<milliseconds>(deadline - Clock::now()));
    if (burst && burst->bytes.find(pattern) != std::string::npos) return *burst;
  }
  throw std::runtime_error("the program did not show '" + std::string(pattern) + "' in time");
}

double ChildProcess::cpu_seconds() const {
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) throw std::runtime_error("cannot read the program's CPU time");
  // The fields after the command name, which is in parentheses: utime is
  // the 14th field of the line, stime the 15th.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  // Skips fields 3 to 13, eleven in all. Counting starts after the last ')', because the command
  // name may itself hold spaces or parentheses.
  for (int i = 3; i < 14; ++i) fields >> field;
  long long utime = 0, stime = 0;
  fields >> utime >> stime;
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

namespace {

long process_peak_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  // A process that has ended but is not yet reaped has no VmHWM line, so it gives -1 too.
  return -1;
}

// The process's own peak and those of the processes it started, summed.
long tree_peak_kib(pid_t pid) {
  long kib = process_peak_kib(pid);
  if (kib < 0) return -1;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code ignored;
  for (const auto& task : std::filesystem::directory_iterator(tasks, ignored)) {
    std::ifstream children(task.path() / "children");
    // A child that ended meanwhile reports -1, which max() turns into 0. Peaks need not coincide,
    // so the sum can exceed what was in use at one moment.
    for (pid_t child; children >> child;) kib += std::max(0L, tree_peak_kib(child));
  }
  return kib;
}

}  // namespace

long ChildProcess::peak_kib() const {
  const long kib = tree_peak_kib(pid_);
  if (kib < 0) throw std::runtime_error("cannot read the program's peak memory");
  return kib;
}

// The time returned is when the end was noticed. Reaping is tried before the deadline is checked,
// so a limit of 0 still looks once. Output drained while waiting is discarded.
std::optional<Clock::time_point> ChildProcess::wait_end(milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  for (;;) {
    if (reap(WNOHANG)) return Clock::now();
    if (Clock::now() >= deadline) return std::nullopt;
    // While the program ends, its terminal must be drained or it may block.
    if (terminal_fd_ >= 0)
      read_burst(milliseconds{0}, reap_step);
    else
      std::this_thread::sleep_for(reap_step);
  }
}

std::optional<int> ChildProcess::wait_for(milliseconds limit) {
  if (!wait_end(limit)) return std::nullopt;
  return status_;
}

void ChildProcess::signal(int number) {
  // Once reaped, the pid may belong to another process.
  if (!reaped_) kill(pid_, number);
}

void ChildProcess::stop() {
  if (reaped_) return;
  kill(pid_, SIGTERM);
  if (wait_end(stop_grace)) return;
  kill(pid_, SIGKILL);
  // SIGKILL cannot be caught or ignored, so this wait has no time limit.
  reap(0);
}

bool ChildProcess::reap(int options) {
  if (reaped_) return true;
  rusage usage{};
  int wait_status = 0;
  pid_t done;
  while ((done = wait4(pid_, &wait_status, options, &usage)) < 0 && errno == EINTR) {
  }
  // With WNOHANG, wait4() returns 0 while the program still runs.
  if (done != pid_) return false;
  reaped_ = true;
  status_ = status_of(wait_status);
  // On Linux this is in KiB and is the largest single process among the child and the descendants
  // it waited for, not a sum as in tree_peak_kib().
  lifetime_peak_kib_ = usage.ru_maxrss;
  return true;
}

}  // namespace mirald::test
