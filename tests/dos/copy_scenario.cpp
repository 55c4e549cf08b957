/*
 * Makes a copy from the scenario's text, runs the same bytes under DOSBox and under `mirald shot`,
 * and reports in words how the two end states differ. The key count is checked first, then the
 * copy is made, since both runs need it on their drive. The runs share one read-only DosRun and go
 * side by side; the comparison waits for both. Tool failures travel as exceptions, whereas
 * differences are returned as text.
 */
#include "tests/dos/copy_scenario.h"

#include <future>
#include <stdexcept>

#include "tests/dos/screen_diff.h"
#include "tests/dos/shot_session.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {
namespace {

std::string make_copy(const Scenario& scenario, const std::filesystem::path& mirald) {
  TempDir dir;
  const auto text = dir.path() / "TEXT.TXT";
  const auto copy = dir.path() / copy_name;
  write_drive(dir.path().string(), {{"TEXT.TXT", scenario.text}});
  std::vector<std::string> argv = {mirald.string(), "make", text.string(), "-o", copy.string()};
  argv.insert(argv.end(), scenario.make_options.begin(), scenario.make_options.end());
  const ProcessResult made = run_process(argv);
  if (made.status != 0)
    throw std::runtime_error("mirald make failed with status " + std::to_string(made.status) +
                             ":\n" + made.output);
  // Hands back bytes, so callers do not depend on the temporary directory. at() throws if make
  // reported success but left no QUILO.COM.
  return read_drive(dir.path().string()).at(copy_name);
}

// Expects a name that at least one side holds. Identical contents give an empty string, which adds
// nothing to the report.
std::string describe_file(const std::string& name, const DriveFiles& dosbox,
                          const DriveFiles& shot) {
  const auto d = dosbox.find(name);
  const auto s = shot.find(name);
  if (d == dosbox.end()) return name + ": only written under mirald shot\n";
  if (s == shot.end()) return name + ": only written under DOSBox\n";
  if (d->second == s->second) return {};
  // Stops at the end of the shorter file, so "abc" against "abcd" gives offset 3.
  std::size_t at = 0;
  while (at < d->second.size() && at < s->second.size() && d->second[at] == s->second[at]) ++at;
  return name + ": " + std::to_string(d->second.size()) + " bytes under DOSBox, " +
         std::to_string(s->second.size()) + " under mirald shot, first difference at offset " +
         std::to_string(at) + "\n";
}

}  // namespace

std::string compare_end_states(const EndState& dosbox, const EndState& shot) {
  std::string out = screen_diff(dosbox.screen, shot.screen, "DOSBox", "mirald shot");
  if (dosbox.cursor != shot.cursor)
    out += "cursor: DOSBox (" + std::to_string(dosbox.cursor.row) + ", " +
           std::to_string(dosbox.cursor.column) + "), mirald shot (" +
           std::to_string(shot.cursor.row) + ", " + std::to_string(shot.cursor.column) + ")\n";
  if (dosbox.ended != shot.ended) {
    auto how = [](bool ended) { return ended ? "ended" : "waited for a key"; };
    out += std::string("the program ") + how(dosbox.ended) + " under DOSBox, " + how(shot.ended) +
           " under mirald shot\n";
  }
  if (dosbox.mode != shot.mode)
    out += "video mode: DOSBox " + std::to_string(dosbox.mode) + ", mirald shot " +
           std::to_string(shot.mode) + "\n";
  // Union of the names on both sides: insert skips names already present, so each file is
  // described once, in name order. The contents in this map are not used.
  DriveFiles names = dosbox.files;
  names.insert(shot.files.begin(), shot.files.end());
  for (const auto& entry : names) out += describe_file(entry.first, dosbox.files, shot.files);
  return out;
}

Outcome run_scenario(const Scenario& scenario, const Tools& tools) {
  // Mouse scripts are exempt because their tokens are sent while the program runs, not typed ahead
  // into the buffer.
  if (!scenario.mouse && scenario.keys.size() > max_keys)
    throw std::invalid_argument(scenario.name + ": " + std::to_string(scenario.keys.size()) +
                                " keys, but the BIOS keyboard buffer holds " +
                                std::to_string(max_keys));
  Outcome outcome;
  outcome.copy = make_copy(scenario, tools.mirald);
  DosRun run{scenario.existing, copy_name, scenario.keys, scenario.mono, scenario.mouse};
  // Replaces any QUILO.COM among the existing files, so the program run is the copy just made.
  run.files[copy_name] = outcome.copy;
  // The lambda holds references to `run` and `tools`. If the DOSBox run throws, the future's
  // destructor still waits for this thread before `run` is destroyed.
  auto shot = std::async(std::launch::async, [&] { return run_with_shot(run, tools.mirald); });
  outcome.dosbox = run_in_dosbox(run, tools.helpers);
  // Rethrows here whatever the shot run threw on its thread.
  outcome.shot = shot.get();
  outcome.differences = compare_end_states(outcome.dosbox, outcome.shot);
  return outcome;
}

}  // namespace mirald::test
