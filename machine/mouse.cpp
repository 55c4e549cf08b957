#include "machine/mouse.h"

#include <algorithm>

#include "machine/wire.h"

namespace mirald {
namespace {

// The virtual screen of the 80 x 25 text modes, 8 units a cell.
constexpr int max_x = 639;
constexpr int max_y = 199;
constexpr int centre_x = 320;
constexpr int centre_y = 96;

int bit(Button b) { return 1 << static_cast<int>(b); }

}  // namespace

Mouse::Mouse(bool installed) : installed_(installed), x_(centre_x), y_(centre_y) {}

bool Mouse::installed() const { return installed_; }

void Mouse::press(Button b) {
  if (held_ & bit(b)) return;
  held_ |= bit(b);
  auto& data = presses_[static_cast<int>(b)];
  ++data.count;
  data.x = x_;
  data.y = y_;
}

void Mouse::release(Button b) {
  if (!(held_ & bit(b))) return;
  held_ &= ~bit(b);
  auto& data = releases_[static_cast<int>(b)];
  ++data.count;
  data.x = x_;
  data.y = y_;
}

void Mouse::move_rows(int rows) { y_ = std::clamp(y_ + 8 * rows, 0, max_y); }

int Mouse::x() const { return x_; }

int Mouse::y() const { return y_; }

int Mouse::buttons() const { return held_; }

void Mouse::reset() {
  x_ = centre_x;
  y_ = centre_y;
  held_ = 0;
  presses_ = {};
  releases_ = {};
}

std::uint64_t Mouse::position_sets() const { return position_sets_; }

void Mouse::report(std::array<Transitions, 3>& table, Regs& regs) {
  regs.ax = static_cast<std::uint16_t>(held_);
  if (regs.bx >= table.size()) {
    regs.bx = 0;
    regs.cx = static_cast<std::uint16_t>(x_);
    regs.dx = static_cast<std::uint16_t>(y_);
    return;
  }
  auto& data = table[regs.bx];
  regs.bx = data.count;
  regs.cx = static_cast<std::uint16_t>(data.x);
  regs.dx = static_cast<std::uint16_t>(data.y);
  data.count = 0;
}

Answer Mouse::interrupt(Regs& regs) {
  // Without a driver the vector leads nowhere: the caller sees its own AX.
  if (!installed_) return Answer::done;
  switch (regs.ax) {
    case 0x00:  // reset the driver
    case 0x21:  // reset the software
      reset();
      regs.ax = 0xFFFF;
      regs.bx = 3;
      break;
    case 0x03:  // buttons and position
      regs.bx = static_cast<std::uint16_t>(held_);
      regs.cx = static_cast<std::uint16_t>(x_);
      regs.dx = static_cast<std::uint16_t>(y_);
      break;
    case 0x04:  // set the pointer position
      ++position_sets_;
      x_ = std::clamp<int>(static_cast<std::int16_t>(regs.cx), 0, max_x);
      y_ = std::clamp<int>(static_cast<std::int16_t>(regs.dx), 0, max_y);
      break;
    case 0x05:  // presses of a button
      report(presses_, regs);
      break;
    case 0x06:  // releases of a button
      report(releases_, regs);
      break;
    case 0x01:  // show the pointer
    case 0x02:  // hide the pointer
      // The pointer is never drawn.
      break;
    default:
      return Answer::missing;
  }
  return Answer::done;
}

// Each save and load names every member, so that one added later does not
// compile until it is carried here or said to stay behind.
void Mouse::save(WireOut& out) const {
  const auto& [installed, x, y, held, position_sets, presses, releases] = *this;
  (void)installed;
  out.put(static_cast<std::uint32_t>(x), 4);
  out.put(static_cast<std::uint32_t>(y), 4);
  out.put(static_cast<std::uint32_t>(held), 4);
  out.put(position_sets, 8);
  for (const auto* table : {&presses, &releases}) {
    for (const Transitions& t : *table) {
      out.put(t.count, 2);
      out.put(static_cast<std::uint32_t>(t.x), 4);
      out.put(static_cast<std::uint32_t>(t.y), 4);
    }
  }
}

void Mouse::load(WireIn& in) {
  auto& [installed, x, y, held, position_sets, presses, releases] = *this;
  (void)installed;
  x = in.get_int(0, max_x);
  y = in.get_int(0, max_y);
  held = in.get_int(0, bit(Button::left) | bit(Button::right) | bit(Button::middle));
  position_sets = in.get(8);
  for (auto* table : {&presses, &releases}) {
    for (Transitions& t : *table) {
      t.count = static_cast<std::uint16_t>(in.get(2));
      t.x = in.get_int(0, max_x);
      t.y = in.get_int(0, max_y);
    }
  }
}

}  // namespace mirald
