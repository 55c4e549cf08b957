// The BIOS keyboard buffer and the break keys that DOS acts on.
#pragma once

#include <cstdint>
#include <deque>

namespace mirald {

class WireIn;
class WireOut;

// A keystroke as the BIOS delivers it: character code and scan code.
struct Key {
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;
  bool operator==(const Key&) const = default;
};

class Keyboard {
 public:
  void push(Key key);
  // Ctrl-Break: the BIOS puts a zero keystroke in the buffer and raises the
  // break flag that DOS tests during its keyboard calls.
  void push_break();
  bool empty() const;
  std::size_t size() const;

  // The service side, for INT 16h's table (machine/int16_keyboard.cpp)
  // and DOS's console.
  Key peek() const;
  Key pop();
  // True when DOS's break handling must end the program: Ctrl-C (character
  // 3) at the head of the buffer, or the break flag. Consumes what it found.
  bool take_break();
  // Shift, Ctrl, Alt and the locks, as bits: none is ever held.
  std::uint8_t shift_flags() const;

  // The whole state, for the other process of a PcChild: the keys waiting,
  // the first `saved_keys` of them, and the break flag.
  static constexpr std::size_t saved_keys = 4096;
  void save(WireOut& out) const;
  void load(WireIn& in);

 private:
  std::deque<Key> buffer_;
  bool break_flag_ = false;
};

}  // namespace mirald
