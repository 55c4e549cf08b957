// One run of a DOS program as both sides of the comparison see it: the
// files on the current drive before the run, the program to start, the keys
// typed, and what the run leaves behind.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "machine/video.h"

namespace mirald::test {

// Files of the drive by DOS name in upper case, with their bytes.
using DriveFiles = std::map<std::string, std::string>;

struct DosRun {
  DriveFiles files;               // the drive before the run
  std::string program;            // command line: a file of the drive, its arguments
  std::vector<std::string> keys;  // key names as machine/bios_keys.h knows them
  bool mono = false;              // video mode 7 (a Hercules card)
  // The keys are a shot script of keys and mouse tokens (cli/script.h),
  // given to the program while it runs rather than typed ahead: under
  // DOSBox as X events, one every few hundredths of a second.
  bool mouse = false;
};

// The BIOS keyboard buffer holds this many keys; the stuffer must not lose any.
constexpr std::size_t max_keys = 15;

// What a run leaves: the screen when the program ended, or else when it
// first asked for a key after the last one (after the last token of a mouse
// run, when it next looks at the keyboard).
struct EndState {
  Video::Screen screen{};  // character, attribute, row after row
  Cursor cursor;
  int mode = 3;
  bool ended = true;  // false: stopped waiting for a key
  DriveFiles files;   // the drive after the run
};

std::string read_bytes(const std::filesystem::path& path);
// Reads every regular file of `dir` into DriveFiles.
DriveFiles read_drive(const std::string& dir);
void write_drive(const std::string& dir, const DriveFiles& files);

}  // namespace mirald::test
