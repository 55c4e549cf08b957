// What two emulated PCs that ran the same copy with the same input must
// show alike, whichever CPU engine each runs on: the screen, the cursor,
// the video mode and palette, the printer stream, the files of each one's
// directory, and how the program ended.
#pragma once

#include <filesystem>
#include <string>

#include "machine/pc.h"

namespace mirald::test {

// Empty when they agree; otherwise what differs, one line each.
std::string pc_differences(Pc& a, const std::filesystem::path& a_dir, Pc& b,
                           const std::filesystem::path& b_dir);

}  // namespace mirald::test
