/*
 * Forks a program with a pseudo-terminal, a socket or /dev/null as its standard streams, then
 * reads, times and ends it. The parent's descriptor is non-blocking, and read_burst waits on it
 * with poll; read_until and wait_end build on read_burst. reap records that the process was
 * collected, and stop and the destructor check this before they signal the pid. The /proc readings
 * need a process that is not yet reaped.
 */
#include "bench/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace mirald::bench {
namespace {

constexpr unsigned short terminal_rows = 25, terminal_columns = 80;
constexpr milliseconds reap_step{1};
constexpr milliseconds stop_grace{1000};

// Runs in the child after fork: only calls that are safe there.
[[noreturn]] void exec(const Spawn& spawn, std::vector<char*>& argv) {
  // putenv keeps the pointer instead of copying the string, so spawn.env must stay alive until
  // execv.
  for (const auto& setting : spawn.env) putenv(const_cast<char*>(setting.c_str()));
  // _exit skips atexit handlers and stdio flushing, which would repeat output buffered in the
  // parent. Status 126 means the directory could not be entered, 127 that execv failed, since it
  // returns only then.
  if (chdir(spawn.dir.c_str()) != 0) _exit(126);
  execv(argv[0], argv.data());
  _exit(127);
}

// The pointers lead into spawn.argv, so spawn must outlive the result. The starters call this
// before they fork, which keeps the allocation out of the child; execv needs the null at the end.
std::vector<char*> argv_of(const Spawn& spawn) {
  std::vector<char*> argv;
  for (const auto& arg : spawn.argv) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

std::system_error last_error(const char* what) {
  return std::system_error(errno, std::generic_category(), what);
}

// Rounds up, so that 0.4 ms left waits 1 ms instead of polling with 0. A passed deadline gives 0,
// because poll takes a negative timeout as no limit at all.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

ChildProcess::ChildProcess(pid_t pid, int terminal_fd)
    : pid_(pid), terminal_fd_(terminal_fd), started_(Clock::now()) {}

ChildProcess ChildProcess::in_terminal(const Spawn& spawn) {
  auto argv = argv_of(spawn);
  winsize size{terminal_rows, terminal_columns, 0, 0};
  int fd = -1;
  // Taken before the fork, so that the start-up time includes the cost of creating the process; it
  // replaces the later time that the constructor sets.
  const Clock::time_point before = Clock::now();
  const pid_t pid = forkpty(&fd, nullptr, nullptr, &size);
  if (pid < 0) throw last_error("cannot start a program in a pseudo-terminal");
  if (pid == 0) exec(spawn, argv);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  ChildProcess child(pid, fd);
  child.started_ = before;
  return child;
}

ChildProcess ChildProcess::on_socket(const Spawn& spawn) {
  auto argv = argv_of(spawn);
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) throw last_error("cannot make a socket pair");
  const Clock::time_point before = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw last_error("cannot start a program");
  if (pid == 0) {
    close(ends[0]);
    // One socket end serves as both input and output, while stderr goes to /dev/null and so stays
    // out of the bytes that the parent reads.
    dup2(ends[1], 0);
    dup2(ends[1], 1);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 2);
    exec(spawn, argv);
  }
  // While the parent held this end open, its reads would never report the end of the stream after
  // the program has gone.
  close(ends[1]);
  fcntl(ends[0], F_SETFL, fcntl(ends[0], F_GETFL) | O_NONBLOCK);
  ChildProcess child(pid, ends[0]);
  child.started_ = before;
  return child;
}

ChildProcess ChildProcess::quiet(const Spawn& spawn) {
  auto argv = argv_of(spawn);
  const Clock::time_point before = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw last_error("cannot start a program");
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    exec(spawn, argv);
  }
  ChildProcess child(pid, -1);
  child.started_ = before;
  return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_),
      terminal_fd_(other.terminal_fd_),
      reaped_(other.reaped_),
      lifetime_peak_kib_(other.lifetime_peak_kib_),
      started_(other.started_) {
  // The emptied source keeps its destructor from killing the process or closing the descriptor
  // that now belong to the new object.
  other.pid_ = -1;
  other.terminal_fd_ = -1;
}

ChildProcess::~ChildProcess() {
  // The pid test matters after a move: kill with -1 would signal every process that the user may
  // signal. waitpid then collects the killed child, which would otherwise stay a zombie.
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (terminal_fd_ >= 0) close(terminal_fd_);
}

// Returns once every byte is written, going on after partial writes. A full buffer gives EAGAIN,
// and the write is tried again at once until the program has read some.
void ChildProcess::type(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(terminal_fd_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      throw last_error("cannot type into the pseudo-terminal");
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The deadline has two phases: limit holds until the first bytes come, then each read moves it to
// quiet from now. With limit 500 and quiet 50, chunks at 100 and 130 ms return at about 180 ms,
// with first at 100 and last at 130.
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
    // On a socket the program's end shows as a read of 0. Either way, what was gathered so far is
    // returned, or nothing.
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

// The pattern must lie within one burst: bursts without it are dropped, and one that a pause of
// quiet splits in two is not found. The returned burst is whole, so its first time may precede the
// pattern.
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
  // The command name may itself hold blanks and parentheses, hence the search for the last ')'.
  // Reading starts at field 3, and eleven fields are skipped to reach the 14th. The sum is in
  // clock ticks: 150 ticks at 100 a second are 1.5 s.
  for (int i = 3; i < 14; ++i) fields >> field;
  long long utime = 0, stime = 0;
  fields >> utime >> stime;
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long ChildProcess::peak_kib() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  throw std::runtime_error("cannot read the program's peak memory");
}

// The time returned is when the process was collected, so it lags the real end by about a step.
// Reaping comes before the deadline test, so even a limit of 0 checks once. Output drained here is
// lost.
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

void ChildProcess::stop() {
  if (reaped_) return;
  kill(pid_, SIGTERM);
  if (wait_end(stop_grace)) return;
  // SIGKILL cannot be caught or ignored, so the blocking reap that follows does come back.
  kill(pid_, SIGKILL);
  reap(0);
}

// With WNOHANG, wait4 gives 0 while the process still runs, which counts as false here. Only
// success fills in the lifetime peak, which is -1 until then; Linux gives ru_maxrss in KiB.
bool ChildProcess::reap(int options) {
  rusage usage{};
  if (wait4(pid_, nullptr, options, &usage) != pid_) return false;
  reaped_ = true;
  lifetime_peak_kib_ = usage.ru_maxrss;
  return true;
}

}  // namespace mirald::bench
