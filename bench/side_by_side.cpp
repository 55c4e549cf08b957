/*
 * Starts the runner in a terminal and DOSBox in the background on files holding the same copy, and
 * times them from outside as child processes. The runner's progress is read from its terminal
 * output, while DOSBox is timed only from its start to its end. In the idle measurement both run
 * at once, and DOSBox is stopped before the keys are timed. A process that misses its limit makes
 * the measurement throw.
 */
#include "bench/side_by_side.h"

#include <chrono>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <thread>

#include "bench/dosbox_drive.h"
#include "bench/mirald_binary.h"
#include "bench/runner_waits.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace mirald::bench {

using test::ChildProcess;
using test::Clock;

namespace {

// DOSBox is given this long to start and reach the copy's main loop.
constexpr auto dosbox_settle = std::chrono::seconds(3);

// Owns the directory that holds the copy, so it must outlive the processes started from it;
// callers declare it before them.
class RunnerCopy {
 public:
  // The stream is a temporary: it is flushed and closed at the end of the statement, before
  // `start` can run the file.
  explicit RunnerCopy(std::span<const std::uint8_t> copy) {
    std::ofstream(dir_.path() / dos_copy_name, std::ios::binary)
        .write(reinterpret_cast<const char*>(copy.data()),
               static_cast<std::streamsize>(copy.size()));
  }
  ChildProcess start() const {
    return ChildProcess::in_terminal(
        {{mirald_binary(), "run", (dir_.path() / dos_copy_name).string()},
         {"TERM=xterm-256color"},
         dir_.path()});
  }

 private:
  test::TempDir dir_;
};

// Returns the time of the last byte, so the pause that proves the screen complete is not counted.
Clock::time_point first_screen(ChildProcess& runner) {
  return runner.read_until(bottom_bar, paint_pause, start_limit).last;
}

// Seconds from Q typed to the end of the process.
double quit(ChildProcess& child) {
  const Clock::time_point typed = Clock::now();
  child.type("q");
  const auto end = child.wait_end(start_limit);
  if (!end) throw std::runtime_error("the runner did not end on Q");
  return seconds(*end - typed);
}

double dosbox_run_time(const DosboxDrive& drive) {
  ChildProcess dosbox = ChildProcess::in_background(drive.spawn());
  const auto end = dosbox.wait_end(dosbox_limit);
  if (!end) throw std::runtime_error("DOSBox did not end");
  return seconds(*end - dosbox.started());
}

}  // namespace

RunnerStarts runner_starts(std::span<const std::uint8_t> copy, int runs) {
  const RunnerCopy file(copy);
  RunnerStarts starts;
  for (int i = 0; i < runs; ++i) {
    ChildProcess runner = file.start();
    starts.first_screen.push_back(seconds(first_screen(runner) - runner.started()));
    starts.quit_to_end.push_back(quit(runner));
  }
  return starts;
}

std::vector<double> dosbox_quit_runs(std::span<const std::uint8_t> copy, int runs) {
  // The key is stuffed before the copy is started, so Q already waits in the buffer when the copy
  // first asks for a key.
  const DosboxDrive drive(copy, {stuff_key("q"), dos_copy_name});
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(dosbox_run_time(drive));
  return times;
}

std::vector<double> dosbox_empty_runs(std::span<const std::uint8_t> copy, int runs) {
  const DosboxDrive drive(copy, {});
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) times.push_back(dosbox_run_time(drive));
  return times;
}

IdleRun idle_side_by_side(std::span<const std::uint8_t> copy, double idle_seconds, int keys) {
  IdleRun run;
  std::optional<DosboxDrive> drive;
  std::optional<ChildProcess> dosbox;
  if (dosbox_installed()) {
    drive.emplace(copy, std::vector<std::string>{dos_copy_name});
    dosbox.emplace(ChildProcess::in_background(drive->spawn()));
  }
  const RunnerCopy file(copy);
  ChildProcess runner = file.start();
  first_screen(runner);
  // Counted from DOSBox's own start: if the runner's first screen took 1 s, only 2 s of the 3 are
  // left to sleep.
  if (dosbox) std::this_thread::sleep_until(dosbox->started() + dosbox_settle);

  const double runner_before = runner.cpu_seconds();
  const double dosbox_before = dosbox ? dosbox->cpu_seconds() : 0;
  const Clock::time_point from = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(idle_seconds));
  // A sleep may last longer than asked, so the shares are taken over the measured time: 0.05 s of
  // CPU in 10 s is 0.005 of a core.
  const double span = seconds(Clock::now() - from);
  run.runner_cpu = (runner.cpu_seconds() - runner_before) / span;
  if (dosbox) {
    run.dosbox_cpu = (dosbox->cpu_seconds() - dosbox_before) / span;
    run.dosbox_kib = dosbox->peak_kib();
    // The CPU time and the peak while shown are read before the stop, the lifetime peak after it,
    // since that one includes the exit. The runner's figures below keep the same order around
    // `quit`.
    dosbox->stop();
    run.dosbox_lifetime_kib = dosbox->lifetime_peak_kib();
  }

  for (int i = 0; i < keys; ++i) {
    const Clock::time_point typed = Clock::now();
    // Even turns page down and odd ones back up, so the view swings between the first two pages
    // and does not run into the end of the text.
    runner.type(i % 2 ? page_up_key : page_down_key);
    const auto burst = runner.read_burst(key_pause, key_limit);
    if (!burst) throw std::runtime_error("a page key did not change the runner's screen");
    run.key_to_screen.push_back(seconds(burst->last - typed));
  }
  run.runner_kib = runner.peak_kib();
  quit(runner);
  run.runner_lifetime_kib = runner.lifetime_peak_kib();
  return run;
}

}  // namespace mirald::bench
