/*
 * Times the runner against anchor programs and turns the pairs of times into the rows of a report
 * section. A public function first writes the copy into a bench directory, which the programs then
 * run in, and passes that directory to the functions that make the figures. Most of these wrap the
 * two sides in lambdas that return seconds, run them through interleave once or more with the
 * result dropped, then again for the record, and hand the pairs to ratio_figure. The DOSBox figure
 * goes its own way, with differences instead of ratios by pair.
 */
#include "bench/paired_figures.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "bench/bench_texts.h"
#include "bench/counted_run.h"
#include "bench/dosbox_drive.h"
#include "bench/mirald_binary.h"
#include "bench/pairs.h"
#include "bench/process_cost.h"
#include "bench/runner_waits.h"
#include "bench/statistics.h"
#include "bench/tmux_control.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace mirald::bench {

using test::Burst;
using test::ChildProcess;
using test::Clock;
using test::Spawn;

namespace {

// Waited for before a key goes to the floor program, so that its first painting is not taken for
// the answer to that key.
constexpr std::string_view floor_last_row = "ligne 25";
// Counted in pairs, so each program gets four keys whose times are dropped. An even count leaves
// the page counters even, and the recorded keys begin with PgDn again.
constexpr int warm_up_keys = 4;
// Upper limits for the median ratio of subject to anchor: at 1.5 the runner may take one and a
// half times as long as the floor program and still pass.
constexpr double key_target = 1.5, first_screen_target = 2, shot_target = 4;

// A target of 0 means that the figure is only reported: its target text stays empty and its
// verdict none. The pairs must not be empty, since the text gives their minimum and maximum.
Figure ratio_figure(const std::string& name, const std::string& subject, const std::string& anchor,
                    const Pairs& p, double target) {
  Figure f{name, pairs_text(subject, anchor, p), "", Verdict::none};
  if (target > 0) {
    // A whole target is written without decimals and another with one: 2 gives "ratio ≤ 2", 1.5
    // gives "ratio ≤ 1.5".
    f.target = "ratio ≤ " + fixed(target, target == static_cast<int>(target) ? 0 : 1);
    // The verdict rests on the median of the ratios by pair, which can differ from the ratio of
    // the two medians printed before it.
    f.verdict = verdict_of(median(p.ratios()) <= target);
  }
  return f;
}

// The directory that the measured programs share: it holds the copy from the start, and more files
// can be put beside it. It has to outlive the programs started in it.
class BenchDir {
 public:
  explicit BenchDir(std::span<const std::uint8_t> copy) { put(dos_copy_name, copy); }
  void put(const std::string& name, std::span<const std::uint8_t> bytes) const {
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before a program is started to read it.
    std::ofstream(dir_.path() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  std::filesystem::path path(const std::string& name) const { return dir_.path() / name; }
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  test::TempDir dir_;
};

// Arguments, environment and working directory, in that order. The key figure and the first-screen
// figure both start the runner from here, so they measure the same command.
Spawn runner_spawn(const BenchDir& dir) {
  return {{mirald_binary(), "run", dir.path(dos_copy_name).string()},
          {"TERM=xterm-256color"},
          dir.path()};
}

// Ends a program and waits until it is gone, so that it takes no processor time from the run timed
// next. Both the runner and the floor program end on q.
void quit(ChildProcess& child) {
  child.type("q");
  if (!child.wait_end(start_limit)) throw std::runtime_error("a program did not end on q");
}

// Gives the time from the key to the last byte of the answer. The pause that shows the answer to
// be over is not in it: with the last byte 3 ms after the key and then 20 ms of silence, the
// result is 3 ms.
double key_in_terminal(ChildProcess& child, std::string_view key) {
  // Read before the key is written, so that the write itself is part of the time.
  const Clock::time_point typed = Clock::now();
  child.type(key);
  const auto burst = child.read_burst(key_pause, key_limit);
  if (!burst) throw std::runtime_error("a key did not change the screen");
  return seconds(burst->last - typed);
}

// Both programs stay open in one session for all the pairs, so the times hold no start of a
// program, only the way of a key through tmux and back.
Figure tmux_keys(const BenchDir& dir, int pairs) {
  TmuxControl tmux({mirald_binary(), "run", dos_copy_name}, dir.path());
  tmux.wait_for(0, bottom_bar);
  const int floor = tmux.add_window({FLOOR_PAINTER});
  tmux.wait_for(floor, floor_last_row);
  int page = 0;
  // PgDn on even counts and PgUp on odd ones, so the view goes to and fro. PgDn alone would reach
  // the end of a 100-line text after a few keys, and from there a key would change nothing. The
  // counter is captured by reference and runs on from the warm-up into the recorded pairs.
  const auto runner = [&] {
    return tmux.key_to_output(0, page++ % 2 ? "PPage" : "NPage", key_pause);
  };
  const auto anchor = [&] { return tmux.key_to_output(floor, "x", key_pause); };
  // The result is dropped: the first keys may meet cold caches and pages not yet touched.
  interleave(warm_up_keys, runner, anchor);
  return ratio_figure("key to the changed screen, through tmux", "runner", "floor program",
                      interleave(pairs, runner, anchor), key_target);
}

// The same comparison as tmux_keys without tmux between the bench and the programs. It passes 0 as
// its target, so the row carries no verdict.
Figure terminal_keys(const BenchDir& dir, int pairs) {
  ChildProcess runner = ChildProcess::in_terminal(runner_spawn(dir));
  // Takes the first painting out of the terminal; left there, its bytes would be read as the
  // answer to the first key.
  runner.read_until(bottom_bar, paint_pause, start_limit);
  ChildProcess floor = ChildProcess::in_terminal({{FLOOR_PAINTER}, {}, dir.path()});
  floor.read_until(floor_last_row, paint_pause, start_limit);
  int page = 0;
  // An unchanged screen would make key_in_terminal throw, so here too the pages have to alternate.
  const auto subject = [&] {
    return key_in_terminal(runner, page++ % 2 ? page_up_key : page_down_key);
  };
  const auto anchor = [&] { return key_in_terminal(floor, "x"); };
  interleave(warm_up_keys, subject, anchor);
  // The figure is complete before either program is told to quit, which keeps their ending out of
  // the times.
  const Figure f = ratio_figure("key to the changed screen, in a pseudo-terminal", "runner",
                                "floor program", interleave(pairs, subject, anchor), 0);
  quit(runner);
  quit(floor);
  return f;
}

// Start to the first full screen in tmux: a window of the runner against
// one of `cat` of the same screen, each to the output that holds the
// bottom bar.
Figure tmux_first_screen(const BenchDir& dir, const std::string& screen_name, int pairs) {
  // The first window holds the session open while the others come and go.
  TmuxControl tmux({FLOOR_PAINTER}, dir.path());
  // The first window's painting is over before a timed window opens, so the two do not compete.
  tmux.wait_for(0, floor_last_row);
  // Every run opens a window of its own, so the pane number comes back from window_to and the q
  // goes to that pane. The time is already taken by then, and closing the window does not count.
  const auto subject = [&] {
    int pane = 0;
    const double time = tmux.window_to({mirald_binary(), "run", dir.path(dos_copy_name).string()},
                                       bottom_bar, &pane);
    tmux.send_key(pane, "q");
    return time;
  };
  // tmux passes on nothing of a pane that has ended, so cat goes on to read
  // the terminal after the screen, until the end of input.
  const auto anchor = [&] {
    int pane = 0;
    const double time =
        tmux.window_to({"/bin/cat", dir.path(screen_name).string(), "-"}, bottom_bar, &pane);
    // End of input: cat reads the terminal after the file because of the "-" argument, and ends
    // here.
    tmux.send_key(pane, "C-d");
    return time;
  };
  // One pair with its times dropped, so that both programs have been started once before the
  // recorded runs.
  interleave(1, subject, anchor);
  return ratio_figure("start to the first full screen, through tmux", "runner",
                      "cat of the same screen", interleave(pairs, subject, anchor),
                      first_screen_target);
}

// Start to the last byte of the runner's first full screen.
double runner_first_screen(const BenchDir& dir, std::string* screen = nullptr) {
  ChildProcess runner = ChildProcess::in_terminal(runner_spawn(dir));
  // read_until returns after a pause in the output, but the time below ends at the burst's last
  // byte, so the pause is not counted.
  const Burst shown = runner.read_until(bottom_bar, paint_pause, start_limit);
  // Only the call that prepares the file for cat asks for the bytes; the timed runs pass no
  // pointer.
  if (screen) *screen = shown.bytes;
  const double time = seconds(shown.last - runner.started());
  quit(runner);
  return time;
}

// Captures the runner's screen once, writes it to a file and lets cat print that file, so both
// sides send the terminal the same bytes and the ratio shows what the runner spends on making
// them.
std::vector<Figure> first_screen(const BenchDir& dir, int pairs) {
  std::string screen;
  // Has to come first, since both figures below print the file made from it. Its time is dropped,
  // which makes it the runner's warm-up as well.
  runner_first_screen(dir, &screen);
  const std::string screen_name = "SCREEN.TXT";
  dir.put(screen_name, {reinterpret_cast<const std::uint8_t*>(screen.data()), screen.size()});
  // No quit is needed here: cat ends by itself at the end of the file.
  const auto anchor = [&] {
    ChildProcess cat =
        ChildProcess::in_terminal({{"/bin/cat", dir.path(screen_name).string()}, {}, dir.path()});
    const Burst shown = cat.read_until(bottom_bar, paint_pause, start_limit);
    return seconds(shown.last - cat.started());
  };
  const auto subject = [&] { return runner_first_screen(dir); };
  std::vector<Figure> figures;
  // Without tmux this row is left out, and the section gets one first-screen figure instead of
  // two.
  if (tmux_installed()) figures.push_back(tmux_first_screen(dir, screen_name, pairs));
  figures.push_back(ratio_figure("start to the first full screen, in a pseudo-terminal", "runner",
                                 "cat of the same screen", interleave(pairs, subject, anchor),
                                 first_screen_target));
  return figures;
}

// The time of a whole run in the background, from the child's start to its end. A run longer than
// dosbox_limit throws, so a DOSBox that hangs stops the bench instead of giving a figure.
double quiet_run(const Spawn& spawn) {
  ChildProcess child = ChildProcess::in_background(spawn);
  const auto end = child.wait_end(dosbox_limit);
  if (!end) throw std::runtime_error(spawn.argv[0] + " did not end");
  return seconds(*end - child.started());
}

// The subject and the anchor run to their end, each started as the other
// is; their page faults (medians) are given beside the times, as a count
// that does not depend on the machine's load.
Figure process_pair(const std::string& name, const std::string& subject_name,
                    const std::vector<std::string>& subject_argv, const std::string& anchor_name,
                    const std::vector<std::string>& anchor_argv, const BenchDir& dir, int pairs,
                    double target) {
  // Filled by the lambdas beside the times they return, since interleave carries only one number a
  // run.
  std::vector<double> subject_faults, anchor_faults;
  const auto subject = [&] {
    const ProcessCost cost = run_to_end(subject_argv, dir.path());
    subject_faults.push_back(cost.page_faults);
    return cost.seconds;
  };
  const auto anchor = [&] {
    const ProcessCost cost = run_to_end(anchor_argv, dir.path());
    anchor_faults.push_back(cost.page_faults);
    return cost.seconds;
  };
  interleave(1, subject, anchor);
  // The warm-up pair has left one value in each list. Without clearing them the medians of the
  // faults would cover one run more than the times: 41 for 40 pairs.
  subject_faults.clear();
  anchor_faults.clear();
  // The recorded runs happen inside this call, so the fault medians can only be added to the text
  // after it.
  Figure f =
      ratio_figure(name, subject_name, anchor_name, interleave(pairs, subject, anchor), target);
  f.value += "; page faults " + subject_name + " " + fixed(median(subject_faults), 0) + ", " +
             anchor_name + " " + fixed(median(anchor_faults), 0);
  return f;
}

// The anchor reads the same file to its end, so the ratio tells how much more a shot costs than
// starting a program and reading the copy.
Figure shot(const BenchDir& dir, int pairs) {
  const std::string copy = dir.path(dos_copy_name).string();
  return process_pair("mirald shot COPY --keys End", "shot",
                      {mirald_binary(), "shot", copy, "--keys", "End"}, "cat of the copy",
                      {"/bin/cat", copy}, dir, pairs, shot_target);
}

// What starting the executable alone costs: the floor under every command.
Figure version(const BenchDir& dir, int pairs) {
  const std::string copy = dir.path(dos_copy_name).string();
  // The 0 leaves the row without a target or a verdict.
  return process_pair("mirald --version", "mirald", {mirald_binary(), "--version"},
                      "cat of the copy", {"/bin/cat", copy}, dir, pairs, 0);
}

// DOSBox shows nothing that can be timed from outside, but the idle
// stopper ends the copy at its first wait for a key: the time to the first
// screen is a run to that wait less a run of DOSBox alone.
Figure dosbox_first_screen(std::span<const std::uint8_t> copy, const BenchDir& dir, int pairs) {
  // Both drives hold the same copy and differ only in the programs run, so the subtraction takes
  // out what DOSBox needs to start and leave. The idle stopper has to come before the copy, as it
  // acts on the program after it.
  const DosboxDrive to_first_wait(copy, {dos_idle_name, dos_copy_name});
  const DosboxDrive alone(copy, {});
  std::vector<double> differences, runner;
  for (int i = 0; i < pairs; ++i) {
    const double with_copy = quiet_run(to_first_wait.spawn());
    const double without = quiet_run(alone.spawn());
    // Subtracted within the pair, where both runs met much the same load: 3.2 s with the copy and
    // 2.9 s without give 0.3 s.
    differences.push_back(with_copy - without);
    runner.push_back(runner_first_screen(dir));
  }
  // The difference of two noisy runs can come close to zero or below it, which would make the
  // ratio of a single pair meaningless. So the medians are taken first and divided after: 30 ms
  // against 300 ms gives 0.100.
  const double dosbox = median(differences);
  return {"start to the first full screen, beside DOSBox",
          "runner " + duration(median(runner)) + ", DOSBox " + duration(dosbox) + " (min " +
              duration(std::ranges::min(differences)) + ", max " +
              duration(std::ranges::max(differences)) + ", " + std::to_string(pairs) +
              " pairs); ratio of the medians " + fixed(median(runner) / dosbox, 3),
          "", Verdict::none};
}

// Adds two rows whether or not tmux is there, since a row of the same name says that it is
// missing.
void add_key_figures(Section& s, const BenchDir& dir, int pairs) {
  if (tmux_installed())
    s.figures.push_back(tmux_keys(dir, 8 * pairs));
  else
    s.figures.push_back(
        {"key to the changed screen, through tmux", "tmux not installed", "", Verdict::none});
  s.figures.push_back(terminal_keys(dir, 8 * pairs));
}

// The row order of the report is the order of these calls. first_screen gives one figure or two,
// depending on tmux.
void add_start_figures(Section& s, const BenchDir& dir, int pairs) {
  for (auto& f : first_screen(dir, 4 * pairs)) s.figures.push_back(std::move(f));
  s.figures.push_back(shot(dir, 4 * pairs));
  s.figures.push_back(version(dir, 4 * pairs));
}

// Shared by the three public functions, so a section of some figures has the same heading as the
// full one.
const char* const section_title =
    "Paired ratios (100-line text; pairs of runs one after the other, interleaved)";

}  // namespace

// The copy can be a temporary: BenchDir writes it out in its constructor and keeps no view of it.
// The notes stay empty here and in start_figures.
Section key_figures(int pairs) {
  const BenchDir dir(bench_copy(lines_of(100, 78)));
  Section s{section_title, {}, {}};
  add_key_figures(s, dir, pairs);
  return s;
}

Section start_figures(int pairs) {
  const BenchDir dir(bench_copy(lines_of(100, 78)));
  Section s{section_title, {}, {}};
  add_start_figures(s, dir, pairs);
  return s;
}

// With pairs at 10 this takes 80 pairs for a key figure, 40 for a start figure and 10 for DOSBox.
// At least 1 is needed, as the texts give a minimum and a maximum.
Section paired_figures(int pairs) {
  // Kept in a variable, unlike in the two functions above, because the DOSBox drives are made from
  // the bytes themselves.
  const auto copy = bench_copy(lines_of(100, 78));
  const BenchDir dir(copy);
  Section s{section_title, {}, {}};
  add_key_figures(s, dir, pairs);
  add_start_figures(s, dir, pairs);
  if (dosbox_installed())
    s.figures.push_back(dosbox_first_screen(copy, dir, pairs));
  else
    s.figures.push_back({"start to the first full screen, beside DOSBox", "DOSBox not installed",
                         "", Verdict::none});
  // The text spells out values set elsewhere, such as the 20 ms pause and the names of the files
  // run, and has to change along with them.
  s.notes = {
      "Each figure is a pair of runs, the figure's and its anchor's, one right after the "
      "other, the one that goes first changing from pair to pair; the ratio is taken pair by "
      "pair and given as min, median and max. The machine is shared: the ratios hold, the "
      "times alone do not.",
      "Floor program: repaints the whole 80 x 25 screen, one colour change a row, in one write "
      "for each key (bench/floor). Keys: PgDn and PgUp in turn to the runner, any key to the "
      "floor; the time runs from the key sent to the last byte of the output before a pause of "
      "20 ms.",
      "Through tmux: both programs in windows of one tmux server of 80 x 25, the keys sent with "
      "send-keys over its control mode, the output taken from its %output notices. In a "
      "pseudo-terminal: both programs in pseudo-terminals of 80 x 25.",
      "First full screen: the runner's, from the start of `mirald run` to the last byte of the "
      "output that holds the bottom bar; `cat` of a file holding those very bytes, to the same "
      "byte, in the same kind of pseudo-terminal.",
      "shot, --version and cat: each spawned the same way (vfork and exec, no shell), input "
      "and output on /dev/null, from the spawn to the return of a blocking wait4; one pair "
      "first as a warm-up; page faults are wait4's minor and major faults, with those of the "
      "engine's child, which shot kills without waiting for it and the bench reaps after the "
      "time is taken.",
      "DOSBox: headless, default CPU settings; a run with IDLE.COM (which ends the next program "
      "at its first wait for a key) then the copy, less a run of DOSBox alone on the same drive, "
      "the two one after the other; the runner's first screen is taken between pairs.",
  };
  return s;
}

}  // namespace mirald::bench
