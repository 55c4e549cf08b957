// A program that the benchmarks start and watch: in a pseudo-terminal of
// 80 x 25 or on a socket, whose output is read with the time each byte
// came, or with its output thrown away. Its CPU time and peak memory are read from /proc
// while it runs. The destructor ends it if it is still running.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirald::bench {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Spawn {
  std::vector<std::string> argv;  // argv[0] is a path
  std::vector<std::string> env;   // NAME=VALUE, set over the current environment
  std::filesystem::path dir;      // its working directory
};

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
  static ChildProcess quiet(const Spawn& spawn);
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
  // Peak resident memory so far (VmHWM), in KiB.
  long peak_kib() const;
  // Peak resident memory over the whole life, its end included, once it
  // has ended (the kernel's maximum resident set size), in KiB.
  long lifetime_peak_kib() const { return lifetime_peak_kib_; }

  // When the program ended, if it did within `limit`.
  std::optional<Clock::time_point> wait_end(milliseconds limit);
  // Asks it to end, and kills it when it does not within a second.
  void stop();

 private:
  ChildProcess(pid_t pid, int terminal_fd);
  // Collects the ended process; `options` as for wait4.
  bool reap(int options);

  pid_t pid_;
  int terminal_fd_;  // -1 when the output is thrown away
  bool reaped_ = false;
  long lifetime_peak_kib_ = -1;
  Clock::time_point started_;
};

}  // namespace mirald::bench
