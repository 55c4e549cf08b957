#include "machine/keyboard.h"

namespace mirald {
namespace {

std::uint16_t as_ax(Key key) { return static_cast<std::uint16_t>((key.scan << 8) | key.ch); }

}  // namespace

void Keyboard::push(Key key) { buffer_.push_back(key); }

void Keyboard::push_break() {
  break_flag_ = true;
  buffer_.push_back(Key{});
}

bool Keyboard::empty() const { return buffer_.empty(); }

std::size_t Keyboard::size() const { return buffer_.size(); }

Key Keyboard::peek() const { return buffer_.empty() ? Key{} : buffer_.front(); }

Key Keyboard::pop() {
  if (buffer_.empty()) return Key{};
  Key key = buffer_.front();
  buffer_.pop_front();
  return key;
}

Answer Keyboard::interrupt(Regs& regs) {
  switch (high(regs.ax)) {
    case 0x00:  // read a key
    case 0x10:  // read a key of the enhanced keyboard
      if (empty()) return Answer::wait;
      regs.ax = as_ax(pop());
      return Answer::done;
    case 0x01:  // look at the next key
    case 0x11:  // look at the next key of the enhanced keyboard
      regs.zero = empty();
      if (!empty()) regs.ax = as_ax(peek());
      return Answer::done;
    case 0x02:  // shift flags: none held
      set_low(regs.ax, 0);
      return Answer::done;
    default:
      return Answer::missing;
  }
}

bool Keyboard::take_break() {
  if (break_flag_) {
    // DOS flushes the type-ahead along with the break.
    break_flag_ = false;
    buffer_.clear();
    return true;
  }
  if (!buffer_.empty() && buffer_.front().ch == 0x03) {
    buffer_.pop_front();
    return true;
  }
  return false;
}

}  // namespace mirald
