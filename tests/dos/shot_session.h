// Runs a DosRun on the emulated PC through `mirald shot --format json`, in a
// temporary directory that plays the drive.
#pragma once

#include <filesystem>

#include "tests/dos/dos_run.h"

namespace mirald::test {

// Throws std::runtime_error when mirald fails or prints something that is
// not a screen.
EndState run_with_shot(const DosRun& run, const std::filesystem::path& mirald);

// The screen, cursor and mode of shot's JSON output. The JSON gives glyphs,
// so a cell holding character 0 comes back as a blank (0x20).
EndState parse_shot_json(const std::string& json);

}  // namespace mirald::test
