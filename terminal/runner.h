// Shows a running copy full-screen in the terminal and feeds it the
// terminal's keys and mouse, until the copy ends or the user leaves with
// Ctrl-\. The terminal is restored on every way out.
#pragma once

#include <functional>
#include <optional>

#include "machine/machine.h"
#include "terminal/rendition.h"

namespace mirald {

struct TerminalOptions {
  bool mouse = true;               // report the terminal's mouse to the copy
  bool mouse_motion = false;       // and motion with no button held, which scrolls
  bool bright_background = false;  // attribute bit 7 as a bright background
  // Nothing: as many as TERM, COLORTERM and terminfo tell.
  std::optional<terminal::ColourDepth> colours;
  int input_fd = 0;
  int output_fd = 1;
  const char* command = "mirald run";      // what starts each message on stderr
  std::function<void(const Key&)> on_key;  // told of each key given to the copy
};

// Runs `pc` in the terminal. `on_waiting` is called each time the program
// goes back to waiting for input (the printer job is handed on there).
// When the input or output is not a terminal, the controlling terminal
// (/dev/tty) stands in for it. Returns the process exit status: 0 when
// the copy ended or the user left, 2 after a crash or a terminal error
// (no terminal at all, say), with the message on stderr, and 128 plus the
// signal's number after SIGTERM, SIGHUP, SIGINT or SIGQUIT.
int run_in_terminal(Machine& pc, const TerminalOptions& options,
                    const std::function<void()>& on_waiting);

}  // namespace mirald
