// Hands the terminal's keys and mouse reports to the emulated PC's BIOS
// keyboard buffer and mouse driver, one event at a time.
#pragma once

#include <optional>

#include "machine/keyboard.h"
#include "machine/mouse.h"
#include "terminal/input_parser.h"

namespace mirald::terminal {

class InputDelivery {
 public:
  // Applies `event`; false when the program would see no change (a motion
  // within one row, any mouse event without a mouse driver, Ctrl-\).
  bool deliver(const InputEvent& event, Keyboard& keyboard, Mouse& mouse);

 private:
  bool deliver_mouse(const MouseEvent& event, Mouse& mouse);
  std::optional<int> row_;  // the terminal row of the last mouse report
};

}  // namespace mirald::terminal
