// Turns the bytes that a terminal sends into the keystrokes a PC BIOS would
// deliver and into mouse events. No packaged terminal library decodes all
// of xterm's CSI and SS3 forms, its SGR mouse reports and UTF-8 together,
// so this is a small state machine of its own. It is incremental: the
// events are the same whether the bytes come at once or one at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "machine/keyboard.h"
#include "machine/mouse.h"

namespace mirald::terminal {

// A mouse report, in terminal cells counted from 0.
struct MouseEvent {
  enum class Kind { press, release, motion, wheel_up, wheel_down };
  Kind kind = Kind::motion;
  // The button pressed or released; none for a release that the legacy
  // encoding does not attribute, and for motion and the wheel.
  std::optional<Button> button;
  int row = 0;
  int column = 0;
  bool operator==(const MouseEvent&) const = default;
};

// Ctrl-Break, which no terminal key sends: a NUL byte (Ctrl-@, or a break
// condition on a serial line in raw mode) stands for it.
struct BreakEvent {
  bool operator==(const BreakEvent&) const = default;
};

// Ctrl-\: the user leaves the runner.
struct QuitEvent {
  bool operator==(const QuitEvent&) const = default;
};

// Ctrl-Z: the user suspends the runner, as in less.
struct SuspendEvent {
  bool operator==(const SuspendEvent&) const = default;
};

using InputEvent = std::variant<Key, MouseEvent, BreakEvent, QuitEvent, SuspendEvent>;

class InputParser {
 public:
  // Consumes every byte; appends the events that complete.
  void feed(std::span<const std::uint8_t> bytes, std::vector<InputEvent>& out);
  // True while the bytes of an unfinished sequence wait for more.
  bool pending() const;
  // Nothing more came in time: ends the unfinished sequence as the keys it
  // stands for (a lone ESC is the Esc key) and starts afresh.
  void flush(std::vector<InputEvent>& out);

 private:
  enum class State { ground, escape, csi, ss3, linux_function, x10_mouse, utf8 };
  void step(std::uint8_t byte, std::vector<InputEvent>& out);
  void ground(std::uint8_t byte, std::vector<InputEvent>& out);
  void escape(std::uint8_t byte, std::vector<InputEvent>& out);
  void sequence(std::uint8_t byte, std::vector<InputEvent>& out);
  void finish_csi(std::uint8_t final_byte, std::vector<InputEvent>& out) const;
  void finish_ss3(std::uint8_t final_byte, std::vector<InputEvent>& out) const;
  void finish_x10(std::vector<InputEvent>& out) const;
  void finish_utf8(std::vector<InputEvent>& out) const;

  State state_ = State::ground;
  std::string params_;  // parameter and intermediate bytes of a CSI or SS3
  bool overflow_ = false;
  std::uint8_t collected_[3] = {};
  int count_ = 0;  // bytes collected for X10 mouse or UTF-8
  int needed_ = 0;
  char32_t code_point_ = 0;
};

// Every event of a whole stream, the unfinished tail flushed: the entry
// point for fuzzing.
std::vector<InputEvent> parse_input(std::span<const std::uint8_t> bytes);

}  // namespace mirald::terminal
