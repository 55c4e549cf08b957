#include "machine/keyboard.h"

#include <algorithm>

#include "machine/wire.h"

namespace mirald {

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

std::uint8_t Keyboard::shift_flags() const { return 0; }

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

// Each save and load names every member, so that one added later does not
// compile until it is carried here or said to stay behind.
void Keyboard::save(WireOut& out) const {
  const auto& [buffer, break_flag] = *this;
  const std::size_t count = std::min(buffer.size(), saved_keys);
  out.put(count, 4);
  for (std::size_t i = 0; i < count; ++i) {
    out.put(buffer[i].ch, 1);
    out.put(buffer[i].scan, 1);
  }
  out.put_bool(break_flag);
}

void Keyboard::load(WireIn& in) {
  auto& [buffer, break_flag] = *this;
  const auto count = in.get(4, 0, saved_keys);
  buffer.clear();
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto ch = static_cast<std::uint8_t>(in.get(1));
    buffer.push_back({ch, static_cast<std::uint8_t>(in.get(1))});
  }
  break_flag = in.get_bool();
}

}  // namespace mirald
