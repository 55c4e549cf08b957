// The mouse driver: buttons held, releases counted per button,
// and the pointer position in virtual units of 8 per cell. The pointer is
// never drawn.
#pragma once

#include <array>
#include <cstdint>

namespace mirald {

class WireIn;
class WireOut;

enum class Button : int { left = 0, right = 1, middle = 2 };

class Mouse {
 public:
  explicit Mouse(bool installed);
  bool installed() const;

  // What the user does.
  void press(Button b);
  void release(Button b);    // counts one release if the button was held
  void move_rows(int rows);  // 8 units a row, down for positive rows

  int x() const;
  int y() const;
  int buttons() const;  // bit 0 left, bit 1 right, bit 2 middle
  // How often the program has set the pointer's position (function 04h).
  std::uint64_t position_sets() const;

  // The service side, as INT 33h's table calls it (machine/int33_mouse.cpp).
  static constexpr int button_count = 3;
  // The pointer back in the centre, no button held, nothing counted.
  void reset();
  // Clamped to the virtual screen.
  void set_position(int x, int y);
  // Presses or releases of a button (0 left, 1 right, 2 middle) since the
  // last such call for it, and where the pointer was at the latest one;
  // for any other number none, and where the pointer is.
  struct ButtonReport {
    int count, x, y;
  };
  ButtonReport take_presses(std::uint16_t button);
  ButtonReport take_releases(std::uint16_t button);

  // The state that the user and the program change, for the other process
  // of a PcChild; whether a driver is installed is set up alike on both.
  void save(WireOut& out) const;
  void load(WireIn& in);

 private:
  // Presses or releases of one button since the last query, and where the
  // pointer was at the latest one.
  struct Transitions {
    std::uint16_t count = 0;
    int x = 0, y = 0;
  };
  bool installed_;
  int x_ = 0, y_ = 0;
  int held_ = 0;
  std::uint64_t position_sets_ = 0;
  std::array<Transitions, 3> presses_{};
  std::array<Transitions, 3> releases_{};
  ButtonReport take(std::array<Transitions, 3>& table, std::uint16_t button);
};

}  // namespace mirald
