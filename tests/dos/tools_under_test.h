// Where the tests find the programs they drive (paths set by the build),
// and why a test cannot run on this machine.
#pragma once

#include <optional>
#include <string>

#include "tests/dos/copy_scenario.h"

namespace mirald::test {

const Tools& tools_under_test();

// The stand-in program that shows the keys it reads (SHOWKEYS.COM).
std::string key_show_image();
std::string key_stuffer_image();
// The stand-in program that shows what the mouse driver answers (SHOWMICE.COM).
std::string mouse_show_image();

// A reason to skip: DOSBox missing, Xvfb or xdotool missing (for mouse
// runs), or (for copies) mirald or the program not built yet.
std::optional<std::string> dosbox_missing();
std::optional<std::string> x_tools_missing();
std::optional<std::string> copy_tools_missing();

}  // namespace mirald::test
