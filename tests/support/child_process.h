// Other programs that tests and benchmarks start: run to their end with
// what they printed collected, or left running: in a pseudo-terminal of
// 80 x 25 or on a socket, whose output is read with the time each byte
// came, or in the background with their output in a file or thrown away. A running one's
// CPU time and peak memory are read from /proc; the destructor ends it if
// it still runs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirald::test {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Spawn {
  std::vector<std::string> argv = {};  // argv[0] is looked up in PATH unless it holds a '/'
  std::vector<std::string> env = {};   // NAME=VALUE, added to or replacing this process's
  std::filesystem::path dir = {};      // its working directory; empty for this process's
};

struct ProcessResult {
  int status = 0;      // exit code, or 128 + the signal that ended it
  std::string output;  // standard output, and standard error when merged
  std::string errors;  // standard error when apart
};

enum class Errors { merged, apart };

// Runs a program to its end with its input empty. Throws std::system_error
// when it cannot be started.
ProcessResult run_process(const std::vector<std::string>& argv,
                          const std::vector<std::string>& environment = {},
                          Errors errors = Errors::merged);

// True when `name` is an executable file in one of PATH's directories.
bool in_path(const std::string& name);

// What the program wrote in one go: the bytes, when the first and the last
// of them came.
struct Burst {
  std::string bytes;
  Clock::time_point first, last;
};

class ChildProcess {
 public:
  static ChildProcess in_terminal(const Spawn& spawn);
  // Its input and output one socket, read and typed into as a terminal is,
  // for a program that is not to think it has a terminal.
  static ChildProcess on_socket(const Spawn& spawn);
  // Standard output and error go to `log`, or nowhere when it is empty;
  // `extra_fd`, when given, is opened in the child for writing on
  // `extra_file` (for Xvfb -displayfd).
  static ChildProcess in_background(const Spawn& spawn, const std::filesystem::path& log = {},
                                    int extra_fd = -1,
                                    const std::filesystem::path& extra_file = {});
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;

  Clock::time_point started() const { return started_; }

  // Terminal side. `type` writes to the program's input.
  void type(std::string_view bytes);
  // The output up to a pause of `quiet`, waiting at most `limit` for its
  // first byte; nothing when none came.
  std::optional<Burst> read_burst(milliseconds quiet, milliseconds limit);
  // Bursts until one of them holds `pattern`; throws std::runtime_error
  // when it does not come within `limit`.
  Burst read_until(std::string_view pattern, milliseconds quiet, milliseconds limit);

  // CPU time used so far, user and system, in seconds.
  double cpu_seconds() const;
  // Peak resident memory so far (VmHWM) of the program and of the
  // processes it started, summed, in KiB.
  long peak_kib() const;
  // Peak resident memory over the whole life, its end included, once it
  // has ended (the kernel's maximum resident set size), in KiB.
  long lifetime_peak_kib() const { return lifetime_peak_kib_; }

  // When the program ended, if it did within `limit`.
  std::optional<Clock::time_point> wait_end(milliseconds limit);
  // Its exit status (as ProcessResult::status), if it ended within `limit`.
  std::optional<int> wait_for(milliseconds limit);
  // Sends it a signal: SIGINT is what Ctrl-C sends.
  void signal(int number);
  // Asks it to end (so that an X server removes its lock file), and kills
  // it when it does not within a second.
  void stop();

 private:
  ChildProcess(pid_t pid, int terminal_fd);
  // Collects the ended process; `options` as for wait4.
  bool reap(int options);

  pid_t pid_;
  int terminal_fd_;  // the terminal or the socket; -1 in the background
  bool reaped_ = false;
  int status_ = 0;
  long lifetime_peak_kib_ = -1;
  Clock::time_point started_;
};

}  // namespace mirald::test
