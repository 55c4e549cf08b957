// The DOSBox comparison of one scenario: a text made into a copy with
// `mirald make`, the keys typed into it, run on real DOS under DOSBox and on
// the emulated PC under `mirald shot`, and what the two runs left compared.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/dos/dos_run.h"
#include "tests/dos/dosbox_session.h"

namespace mirald::test {

struct Scenario {
  std::string name;
  std::string text;                       // the text file given to `mirald make`
  std::vector<std::string> make_options;  // further `mirald make` options
  std::vector<std::string> keys;          // at most max_keys
  bool mono = false;
  DriveFiles existing = {};  // files on the drive before the copy starts
  bool mouse = false;        // `keys` is a script of keys and mouse tokens (DosRun::mouse)
};

// The name of the copy on the drive; its text file is QUILO.TXT.
inline constexpr const char* copy_name = "QUILO.COM";

struct Tools {
  std::filesystem::path mirald;
  DosHelpers helpers;
};

struct Outcome {
  std::string copy;  // the copy as made, before it ran
  EndState dosbox;
  EndState shot;
  std::string differences;  // empty when both sides agree
};

// Throws std::invalid_argument for a key scenario with more keys than the
// BIOS buffer holds, before anything runs, and std::runtime_error when a
// tool fails.
Outcome run_scenario(const Scenario& scenario, const Tools& tools);

// What differs between the two end states, empty when they agree.
std::string compare_end_states(const EndState& dosbox, const EndState& shot);

}  // namespace mirald::test
