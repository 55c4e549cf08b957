/*
 * Turns button and row movements into a held-button mask, a clamped pointer position and
 * per-button tallies that a query empties. Presses and releases stamp their tally with the
 * position at that moment, so a move must come before the press it should affect. Saving and
 * loading carry this state in one fixed field order.
 */
#include "machine/mouse.h"

#include <algorithm>
#include <utility>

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
  // A repeated press of a held button counts nothing and keeps the earlier position.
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

// The clamp can leave the 8-unit grid: 13 rows down from 96 gives 200, cut to 199, and one row up
// then gives 191.
void Mouse::move_rows(int rows) { y_ = std::clamp(y_ + 8 * rows, 0, max_y); }

int Mouse::x() const { return x_; }

int Mouse::y() const { return y_; }

int Mouse::buttons() const { return held_; }

// The count of position sets survives, so it keeps rising across resets.
void Mouse::reset() {
  x_ = centre_x;
  y_ = centre_y;
  held_ = 0;
  presses_ = {};
  releases_ = {};
}

std::uint64_t Mouse::position_sets() const { return position_sets_; }

void Mouse::set_position(int x, int y) {
  ++position_sets_;
  x_ = std::clamp(x, 0, max_x);
  y_ = std::clamp(y, 0, max_y);
}

Mouse::ButtonReport Mouse::take_presses(std::uint16_t button) { return take(presses_, button); }

Mouse::ButtonReport Mouse::take_releases(std::uint16_t button) { return take(releases_, button); }

Mouse::ButtonReport Mouse::take(std::array<Transitions, 3>& table, std::uint16_t button) {
  if (button >= table.size()) return {0, x_, y_};
  Transitions& data = table[button];
  // Only the count is cleared; a second query returns 0 with the same position.
  return {std::exchange(data.count, std::uint16_t{0}), data.x, data.y};
}

// Each save and load names every member, so that one added later does not
// compile until it is carried here or said to stay behind.
void Mouse::save(WireOut& out) const {
  // Bindings follow declaration order, so reordering the members silently swaps names here and in
  // load().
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
  // The upper bound is 1 | 2 | 4 = 7, all three buttons held.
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
