#include "machine/keyboard.h"

namespace mirald {

void Keyboard::push(Key key) { buffer_.push_back(key); }

void Keyboard::push_break() {
  break_flag_ = true;
  buffer_.push_back(Key{});
}

bool Keyboard::empty() const { return buffer_.empty(); }

std::size_t Keyboard::size() const { return buffer_.size(); }

bool Keyboard::has_key() const { return !buffer_.empty(); }

Key Keyboard::peek() const { return buffer_.empty() ? Key{} : buffer_.front(); }

Key Keyboard::pop() {
  if (buffer_.empty()) return Key{};
  Key key = buffer_.front();
  buffer_.pop_front();
  return key;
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
