/*
 * Measures the runner, and DOSBox where it is installed, on one 100-line copy and reduces the
 * samples to five rows. Whole runs from start to end come first, in interleaved pairs; idle runs
 * follow, each of which gives processor time and memory together. Without DOSBox the same rows
 * appear with the runner's values or a remark, and the two verdicts concern the runner alone.
 */
#include "bench/runner_figures.h"

#include <algorithm>
#include <cmath>

#include "bench/bench_texts.h"
#include "bench/counted_run.h"
#include "bench/dosbox_drive.h"
#include "bench/pairs.h"
#include "bench/side_by_side.h"
#include "bench/statistics.h"

namespace mirald::bench {
namespace {

// The row's name and the notes give these 10 seconds in words and have to follow a change here.
constexpr double idle_seconds = 10;
// A share of one core, so 0.01 is the 1 % of the target text; the comparison is strict.
constexpr double idle_cpu_target = 0.01;
// 12288 KiB, to match samples that come in KiB. A median of exactly 12 MiB still passes.
constexpr double peak_target_kib = 12 * 1024;
constexpr int keys_per_idle_run = 8;
constexpr const char* no_dosbox = "DOSBox not installed";

std::string ratio(double a, double b) { return "ratio " + fixed(a / b, 3); }

// 12288 KiB becomes "12.0 MiB".
std::string mib(double kib) { return fixed(kib / 1024, 1) + " MiB"; }

// Takes a share, not a percentage: 0.0034 becomes "0.34 %".
std::string percent(double share) { return fixed(share * 100, 2) + " %"; }

// KiB samples of both emulators; no DOSBox samples when it is not installed.
Figure memory_figure(const std::string& name, const std::vector<double>& runner,
                     const std::vector<double>& dosbox) {
  // The runner's list must hold a sample; an empty DOSBox list is what stands for not installed.
  const double kib = median(runner);
  std::string value = "runner " + mib(kib) + "; ";
  value += dosbox.empty() ? no_dosbox
                          : "DOSBox " + mib(median(dosbox)) + "; " + ratio(kib, median(dosbox));
  return {name, value, "", Verdict::none};
}

}  // namespace

// Both counts have to be at least 1, or there are no samples to take a median, minimum or maximum
// of.
Section runner_figures(int runs, int idle_runs) {
  const auto copy = bench_copy(lines_of(100, 78));
  Section s{"The runner beside DOSBox (100-line text; " + std::to_string(runs) +
                " interleaved pairs, idle figures of " + std::to_string(idle_runs) + ")",
            {},
            {}};
  const bool dosbox = dosbox_installed();

  // One runner start and one DOSBox run of the copy to its end on Q, in
  // interleaved pairs.
  std::vector<double> quits;
  // Returns the time to the first screen plus the time from Q to the end, so the wait in between,
  // while the bench makes sure that the screen is complete, is left out: 30 ms and 5 ms give 35
  // ms. It also keeps the second part in quits for a row of its own.
  const auto runner_run = [&] {
    const RunnerStarts one = runner_starts(copy, 1);
    quits.push_back(one.quit_to_end.front());
    return one.first_screen.front() + one.quit_to_end.front();
  };
  if (dosbox) {
    const Pairs whole =
        interleave(runs, runner_run, [&] { return dosbox_quit_runs(copy, 1).front(); });
    s.figures.push_back(
        {"start, show, Q, end", pairs_text("runner", "DOSBox", whole), "", Verdict::none});
  } else {
    // Run once for its effect on quits, which the next row needs. With a single sample its median,
    // minimum and maximum are the same.
    runner_run();
    s.figures.push_back({"start, show, Q, end", no_dosbox, "", Verdict::none});
  }
  s.figures.push_back({"Q typed to the end of the process",
                       "runner " + duration(median(quits)) + " (min " +
                           duration(std::ranges::min(quits)) + ", max " +
                           duration(std::ranges::max(quits)) + ")",
                       "", Verdict::none});

  std::vector<double> runner_cpu, dosbox_cpu, runner_kib, dosbox_kib;
  std::vector<double> runner_lifetime, dosbox_lifetime;
  for (int i = 0; i < idle_runs; ++i) {
    // Both emulators idle at the same time, so a busy spell of the machine falls on both.
    const IdleRun idle = idle_side_by_side(copy, idle_seconds, keys_per_idle_run);
    runner_cpu.push_back(idle.runner_cpu);
    runner_kib.push_back(static_cast<double>(idle.runner_kib));
    runner_lifetime.push_back(static_cast<double>(idle.runner_lifetime_kib));
    // Skipped without DOSBox, so that the lists stay empty and memory_figure writes the remark
    // instead of a median.
    if (dosbox) {
      dosbox_cpu.push_back(idle.dosbox_cpu);
      dosbox_kib.push_back(static_cast<double>(idle.dosbox_kib));
      dosbox_lifetime.push_back(static_cast<double>(idle.dosbox_lifetime_kib));
    }
  }
  // The median over the idle runs, so one disturbed run among several does not decide the verdict.
  const double cpu = median(runner_cpu);
  s.figures.push_back(
      {"CPU over 10 s of an idle copy",
       "runner " + percent(cpu) +
           (dosbox ? "; DOSBox " + percent(median(dosbox_cpu)) : "; " + std::string(no_dosbox)),
       "runner < 1 % of a core", verdict_of(cpu < idle_cpu_target)});
  // memory_figure sets no target, so this row gets its own afterwards; the row for the whole run
  // stays without one.
  Figure peak = memory_figure("peak memory while shown (VmHWM)", runner_kib, dosbox_kib);
  peak.target = "runner ≤ 12 MiB";
  peak.verdict = verdict_of(median(runner_kib) <= peak_target_kib);
  s.figures.push_back(peak);
  s.figures.push_back(memory_figure("peak memory over the whole run, exit included (maxrss)",
                                    runner_lifetime, dosbox_lifetime));
  s.notes = {
      "The runner runs as `mirald run BENCH.COM` in a pseudo-terminal of 80 x 25 with "
      "TERM=xterm-256color; its first full screen is the last byte of the output that holds the "
      "bottom bar, before a pause of 100 ms.",
      "DOSBox runs headless (SDL dummy drivers) with its default CPU settings; a run types Q "
      "through the key stuffer before the copy starts, and the figure without the copy is DOSBox "
      "starting and leaving with the same drive mounted.",
      "CPU: utime + stime from /proc/PID/stat over 10 s of wall time, both emulators at once, "
      "DOSBox from 3 s after its start. Memory: VmHWM from /proc/PID/status after the idle "
      "period, and the maximum resident set that wait4 reports once the process has ended.",
      "Start, show, Q, end: the runner's start to its first full screen and Q to its end, "
      "beside a DOSBox run of the copy with Q in the keyboard buffer from its start, in "
      "interleaved pairs.",
  };
  return s;
}

}  // namespace mirald::bench
