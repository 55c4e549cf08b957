#include "terminal/input_delivery.h"

namespace mirald::terminal {
namespace {

constexpr Button buttons[] = {Button::left, Button::right, Button::middle};

// The program rests the pointer on the lower edge of the band in which it
// sees no motion, so one row down leaves the band but one row up does not:
// a notch up takes two rows, to step the text a line as a notch down does.
constexpr int wheel_up_rows = -2;
constexpr int wheel_down_rows = 1;

}  // namespace

bool InputDelivery::deliver(const InputEvent& event, Keyboard& keyboard, Mouse& mouse) {
  if (const auto* key = std::get_if<Key>(&event)) {
    keyboard.push(*key);
    return true;
  }
  if (std::holds_alternative<BreakEvent>(event)) {
    keyboard.push_break();
    return true;
  }
  if (const auto* m = std::get_if<MouseEvent>(&event)) return deliver_mouse(*m, mouse);
  return false;
}

bool InputDelivery::deliver_mouse(const MouseEvent& event, Mouse& mouse) {
  const std::optional<int> previous = row_;
  row_ = event.row;
  if (!mouse.installed()) return false;
  switch (event.kind) {
    case MouseEvent::Kind::press:
      mouse.press(*event.button);
      return true;
    case MouseEvent::Kind::release:
      if (event.button) {
        mouse.release(*event.button);
      } else {
        // The legacy encoding does not say which button came up.
        for (auto b : buttons)
          if (mouse.buttons() & (1 << static_cast<int>(b))) mouse.release(b);
      }
      return true;
    case MouseEvent::Kind::motion:
      // Only vertical motion reaches the program, 8 units a row.
      if (!previous || *previous == event.row) return false;
      mouse.move_rows(event.row - *previous);
      return true;
    case MouseEvent::Kind::wheel_up:
      mouse.move_rows(wheel_up_rows);
      return true;
    case MouseEvent::Kind::wheel_down:
      mouse.move_rows(wheel_down_rows);
      return true;
  }
  return false;
}

}  // namespace mirald::terminal
