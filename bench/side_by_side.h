// The runner (`mirald run` in a pseudo-terminal) and DOSBox running the
// same copy, measured the same way where both can be: start to the end of
// a run that leaves at once, CPU while the copy waits, peak memory, and for
// the runner alone, what DOSBox does not let one see: the first full
// screen and the time from a key to the changed screen.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace mirald::bench {

// Seconds, one sample a run.
struct RunnerStarts {
  std::vector<double> first_screen;  // start to the last byte of the first full screen
  std::vector<double> quit_to_end;   // Q typed to the end of the process
};
RunnerStarts runner_starts(std::span<const std::uint8_t> copy, int runs);

// Start to end of DOSBox running the copy with Q in the keyboard buffer,
// or, without a copy, DOSBox starting and leaving at once.
std::vector<double> dosbox_quit_runs(std::span<const std::uint8_t> copy, int runs);
std::vector<double> dosbox_empty_runs(std::span<const std::uint8_t> copy, int runs);

struct IdleRun {
  double runner_cpu = 0, dosbox_cpu = -1;                  // share of one core; -1: no DOSBox
  long runner_kib = 0, dosbox_kib = -1;                    // while the copy is shown
  long runner_lifetime_kib = 0, dosbox_lifetime_kib = -1;  // exit included
  std::vector<double> key_to_screen;  // seconds from a key typed to the last byte it changed
};
// Both emulators run the copy side by side and wait for a key for
// `idle_seconds`; then the runner gets `keys` PgDn and PgUp keys in turn.
IdleRun idle_side_by_side(std::span<const std::uint8_t> copy, double idle_seconds, int keys);

}  // namespace mirald::bench
