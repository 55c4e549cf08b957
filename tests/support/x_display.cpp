#include "tests/support/x_display.h"

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {
namespace {

// Xvfb writes its display number and a line feed there once it accepts clients.
// It listens only on the abstract socket of that number: a server that
// starts at the same moment and tries the same number cannot take it over,
// as it could unlink a socket file in /tmp/.X11-unix. It does not reset
// when its last client leaves: SDL opens the display, closes it and opens
// it again at once, and a server busy resetting refuses that second open.
constexpr int display_fd = 3;
constexpr auto start_limit = std::chrono::seconds(5);
// Should the test itself be killed, the server still goes in the end.
constexpr auto lifetime = std::chrono::seconds(600);

}  // namespace

bool x_tools_installed() { return in_path("Xvfb") && in_path("xdotool"); }

XDisplay::XDisplay(const std::filesystem::path& dir) {
  const auto number_file = dir / "display";
  server_.emplace(ChildProcess::in_background(
      {.argv = {"timeout", std::to_string(lifetime.count()), "Xvfb", "-displayfd",
                std::to_string(display_fd), "-nolisten", "tcp", "-nolisten", "unix", "-noreset"}},
      dir / "xvfb.log", display_fd, number_file));
  const auto deadline = std::chrono::steady_clock::now() + start_limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (server_->wait_for(std::chrono::milliseconds(0)))
      throw std::runtime_error("Xvfb ended at start:\n" + TempDir::read(dir / "xvfb.log"));
    std::string number;
    if (std::ifstream in(number_file); in) std::getline(in, number);
    if (!number.empty() && TempDir::read(number_file).back() == '\n') {
      name_ = ":" + number;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  throw std::runtime_error("Xvfb gave no display number within 5 s");
}

}  // namespace mirald::test
