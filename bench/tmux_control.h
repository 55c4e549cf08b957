// A tmux server of the benchmark's own, driven in control mode: each window
// runs one program in a pane of 80 x 25, keys go to a pane through tmux,
// and the time runs to the last output that tmux reports for that pane.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/child_process.h"

namespace mirald::bench {

bool tmux_installed();

class TmuxControl {
 public:
  // A server and a session whose first window runs `argv` in `dir`.
  TmuxControl(const std::vector<std::string>& argv, const std::filesystem::path& dir);
  ~TmuxControl();
  TmuxControl(const TmuxControl&) = delete;
  TmuxControl& operator=(const TmuxControl&) = delete;

  // Another window running `argv`; its pane number (the first is 0).
  int add_window(const std::vector<std::string>& argv);
  // Waits until the pane's output has held `pattern`.
  void wait_for(int pane, std::string_view pattern);
  // Opens a window running `argv`; seconds from the command sent to the
  // output that completes `pattern` in its pane, whose number goes to
  // `*pane`. Throws std::runtime_error when it does not come in time.
  double window_to(const std::vector<std::string>& argv, std::string_view pattern, int* pane);
  // Sends the tmux key `key` to the pane and reads nothing back.
  void send_key(int pane, const std::string& key);
  // Sends the tmux key `key` to the pane; seconds from the command sent to
  // the last byte of the pane's output before a pause of `quiet`. Throws
  // std::runtime_error when the pane shows nothing.
  double key_to_output(int pane, const std::string& key, test::milliseconds quiet);

 private:
  void command(const std::string& line);

  std::string socket_;
  test::ChildProcess control_;
  int panes_ = 1;
};

}  // namespace mirald::bench
