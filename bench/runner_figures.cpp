#include "bench/runner_figures.h"

#include <algorithm>
#include <cmath>

#include "bench/bench_texts.h"
#include "bench/counted_run.h"
#include "bench/dosbox_drive.h"
#include "bench/side_by_side.h"
#include "bench/statistics.h"

namespace mirald::bench {
namespace {

constexpr double idle_seconds = 10;
constexpr double idle_cpu_target = 0.01;
constexpr double latency_target = 0.005;
constexpr int keys_per_idle_run = 60;
constexpr const char* no_dosbox = "DOSBox not installed";

std::string ratio(double a, double b) { return "ratio " + fixed(a / b, 3); }

std::string mib(double kib) { return fixed(kib / 1024, 1) + " MiB"; }

std::string percent(double share) { return fixed(share * 100, 2) + " %"; }

// KiB samples of both emulators; no DOSBox samples when it is not installed.
Figure memory_figure(const std::string& name, const std::vector<double>& runner,
                     const std::vector<double>& dosbox) {
  const double kib = median(runner);
  std::string value = "runner " + mib(kib) + "; ";
  value += dosbox.empty() ? no_dosbox
                          : "DOSBox " + mib(median(dosbox)) + "; " + ratio(kib, median(dosbox));
  return {name, value, "", Verdict::none};
}

}  // namespace

Section runner_figures(int runs, int idle_runs) {
  const auto copy = bench_copy(lines_of(100, 78));
  Section s{"The runner beside DOSBox (100-line text; medians of " + std::to_string(runs) +
                " runs, idle figures of " + std::to_string(idle_runs) + ")",
            {},
            {}};
  const bool dosbox = dosbox_installed();

  const RunnerStarts starts = runner_starts(copy, runs);
  s.figures.push_back(
      {"start to the first full screen",
       "runner " + duration(median(starts.first_screen)) + "; DOSBox: not observable from outside",
       "", Verdict::none});
  const double runner_quit = median(starts.quit_to_end);
  s.figures.push_back(
      {"Q typed to the end of the process", "runner " + duration(runner_quit), "", Verdict::none});
  const double runner_run = median(starts.first_screen) + runner_quit;
  std::string whole = "runner " + duration(runner_run);
  if (dosbox) {
    const std::vector<double> with_runs = dosbox_quit_runs(copy, runs);
    const double with_copy = median(with_runs);
    const double alone = median(dosbox_empty_runs(copy, runs));
    const double share = with_copy - alone;
    const double spread = std::ranges::max(with_runs) - std::ranges::min(with_runs);
    whole +=
        "; DOSBox " + duration(with_copy) + ", " + duration(alone) + " without the copy (" +
        (std::abs(share) <= spread ? "the difference is within its spread of " + duration(spread)
                                   : "the copy's share is " + duration(share)) +
        "); " + ratio(runner_run, with_copy);
  } else {
    whole += "; " + std::string(no_dosbox);
  }
  s.figures.push_back(
      {"start, show, Q, end (runner: the two figures above)", whole, "", Verdict::none});

  std::vector<double> runner_cpu, dosbox_cpu, runner_kib, dosbox_kib, latency;
  std::vector<double> runner_lifetime, dosbox_lifetime;
  for (int i = 0; i < idle_runs; ++i) {
    const IdleRun idle = idle_side_by_side(copy, idle_seconds, keys_per_idle_run);
    runner_cpu.push_back(idle.runner_cpu);
    runner_kib.push_back(static_cast<double>(idle.runner_kib));
    runner_lifetime.push_back(static_cast<double>(idle.runner_lifetime_kib));
    if (dosbox) {
      dosbox_cpu.push_back(idle.dosbox_cpu);
      dosbox_kib.push_back(static_cast<double>(idle.dosbox_kib));
      dosbox_lifetime.push_back(static_cast<double>(idle.dosbox_lifetime_kib));
    }
    latency.insert(latency.end(), idle.key_to_screen.begin(), idle.key_to_screen.end());
  }
  const double cpu = median(runner_cpu);
  s.figures.push_back(
      {"CPU over 10 s of an idle copy",
       "runner " + percent(cpu) +
           (dosbox ? "; DOSBox " + percent(median(dosbox_cpu)) : "; " + std::string(no_dosbox)),
       "runner < 1 % of a core", verdict_of(cpu < idle_cpu_target)});
  s.figures.push_back(memory_figure("peak memory while shown (VmHWM)", runner_kib, dosbox_kib));
  s.figures.push_back(memory_figure("peak memory over the whole run, exit included (maxrss)",
                                    runner_lifetime, dosbox_lifetime));
  const double key = median(latency);
  s.figures.push_back({"key typed to the changed screen (runner)",
                       "median " + duration(key) + ", 90th percentile " +
                           duration(percentile(latency, 0.9)) + ", " +
                           std::to_string(latency.size()) + " keys",
                       "median < 5 ms", verdict_of(key < latency_target)});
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
      "Keys: PgDn and PgUp in turn, written to the terminal; the time runs to the last byte of "
      "the repaint, before a pause of 20 ms.",
  };
  return s;
}

}  // namespace mirald::bench
