// An X server of the test's own (Xvfb) for DOSBox or xterm to open its
// window on, so that real pointer events reach DOSBox's mouse driver and a
// real terminal can be looked at. Each one takes a free
// display number of its own, so parallel tests never share one, and
// listens on no TCP port and on no socket file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/child_process.h"

namespace mirald::test {

// Xvfb and xdotool are both in PATH.
bool x_tools_installed();

class XDisplay {
 public:
  // Its log and display number go into `dir`. Throws std::runtime_error
  // when the server does not come up within a few seconds.
  explicit XDisplay(const std::filesystem::path& dir);
  // For DISPLAY: ":N".
  const std::string& name() const { return name_; }

 private:
  std::optional<ChildProcess> server_;
  std::string name_;
};

}  // namespace mirald::test
