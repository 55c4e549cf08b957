// The mouse driver (INT 33h): buttons held, releases counted per button,
// and the pointer position in virtual units of 8 per cell. The pointer is
// never drawn.
#pragma once

#include <array>
#include <cstdint>

#include "machine/service_call.h"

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

  Answer interrupt(Regs& regs);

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
  void reset();
  void report(std::array<Transitions, 3>& table, Regs& regs);
};

}  // namespace mirald
