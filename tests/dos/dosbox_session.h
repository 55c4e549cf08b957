// Runs a DosRun on real DOS: DOSBox, with a temporary drive C holding the
// run's files. Keys: DOSBox runs headless, the key stuffer fills the BIOS
// keyboard buffer, and the idle stopper ends the program if it asks for a
// key once they are used up. Mouse: DOSBox runs on an X server of its own,
// the capture helper readies its mouse, xdotool sends the script as real
// pointer and key events, each once the pacer has said that the program
// took in the one before, and then the stop key, at which the idle stopper
// ends the program. Either way the screen dumper saves what the program
// left on the screen.
#pragma once

#include <filesystem>

#include "tests/dos/dos_run.h"

namespace mirald::test {

struct DosHelpers {
  std::filesystem::path key_stuffer;    // KEYS.COM
  std::filesystem::path screen_dumper;  // DUMP.COM
  std::filesystem::path idle_stop;      // IDLE.COM
  std::filesystem::path mouse_capture;  // CATCH.COM
  std::filesystem::path mouse_pace;     // PACE.COM
};

bool dosbox_installed();

// Throws std::invalid_argument for a run that DOSBox cannot replay (more
// keys than the buffer holds, an unknown key or token, a file named like a
// helper) and std::runtime_error when DOSBox or the program does not finish.
EndState run_in_dosbox(const DosRun& run, const DosHelpers& helpers);

}  // namespace mirald::test
