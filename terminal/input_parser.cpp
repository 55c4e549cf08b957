#include "terminal/input_parser.h"

#include <array>
#include <string_view>

#include "machine/bios_keys.h"
#include "text/cp437.h"

namespace mirald::terminal {
namespace {

constexpr std::uint8_t esc = 0x1B;
constexpr std::size_t max_params = 32;  // longer sequences are consumed and dropped

constexpr Key esc_key = typing_key("Esc");
constexpr Key enter = typing_key("Enter");
constexpr Key tab = typing_key("Tab");
constexpr Key backspace = typing_key("Backspace");

constexpr ExtendedKey up = extended_key("Up");
constexpr ExtendedKey down = extended_key("Down");
constexpr ExtendedKey right = extended_key("Right");
constexpr ExtendedKey left = extended_key("Left");
constexpr ExtendedKey home = extended_key("Home");
constexpr ExtendedKey end = extended_key("End");
constexpr ExtendedKey page_up = extended_key("PgUp");
constexpr ExtendedKey page_down = extended_key("PgDn");
constexpr ExtendedKey insert = extended_key("Ins");
constexpr ExtendedKey del = extended_key("Del");

// xterm's modifier parameter is 1 plus the bits Shift 1, Alt 2, Ctrl 4.
Key extended(const ExtendedKey& k, int modifier) {
  const int bits = modifier > 1 ? modifier - 1 : 0;
  if (bits & 4) return {0, k.ctrl};
  if (bits & 2) return {0, k.alt};
  if (bits & 1) return {0, k.shift};
  return {0, k.plain};
}

// Ctrl and a letter or symbol key: the control character with that key's scan code.
Key control_key(std::uint8_t byte) {
  static constexpr std::string_view keys = "@abcdefghijklmnopqrstuvwxyz[\\]6-";
  return {byte, key_for_char(static_cast<unsigned char>(keys[byte])).scan};
}

// Alt and a typing key: character 0 and the key's scan code (the digit row
// has scan codes of its own with Alt).
std::optional<Key> alt_key(std::uint8_t byte) {
  static constexpr std::string_view digit_row = "1234567890-=";
  if (auto i = digit_row.find(static_cast<char>(byte)); i != std::string_view::npos)
    return Key{0, static_cast<std::uint8_t>(0x78 + i)};
  if (byte == 0x7F) return Key{0, backspace.scan};
  const auto scan = key_for_char(byte).scan;
  if (scan == 0 || byte == ' ') return std::nullopt;
  return Key{0, scan};
}

// The numbers of a parameter string "a;b;c"; an empty field is 0, and a
// sub-parameter after ':' is ignored. Nothing when a byte is not a digit.
std::optional<std::vector<int>> numbers(std::string_view params) {
  std::vector<int> out{0};
  bool in_sub = false;
  for (char c : params) {
    if (c == ';') {
      out.push_back(0);
      in_sub = false;
    } else if (c == ':') {
      in_sub = true;
    } else if (c >= '0' && c <= '9') {
      if (!in_sub && out.back() < 100000) out.back() = out.back() * 10 + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  return out;
}

int at(const std::vector<int>& v, std::size_t i, int fallback) {
  return i < v.size() && v[i] != 0 ? v[i] : fallback;
}

std::optional<ExtendedKey> tilde_key(int code) {
  switch (code) {
    case 1:
    case 7:
      return home;
    case 2:
      return insert;
    case 3:
      return del;
    case 4:
    case 8:
      return end;
    case 5:
      return page_up;
    case 6:
      return page_down;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return function_key(code - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return function_key(code - 11);
    case 23:
    case 24:
      return function_key(code - 12);
    default:
      return std::nullopt;
  }
}

// The keys that CSI and SS3 share, by final byte: arrows, Home, End, F1-F4.
std::optional<ExtendedKey> letter_key(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
      return up;
    case 'B':
      return down;
    case 'C':
      return right;
    case 'D':
      return left;
    case 'H':
      return home;
    case 'F':
      return end;
    case 'P':
      return function_key(1);
    case 'Q':
      return function_key(2);
    case 'R':
      return function_key(3);
    case 'S':
      return function_key(4);
    default:
      return std::nullopt;
  }
}

// Button bits of a mouse report: low two bits the button (3 none), 32
// motion, 64 the wheel, 128 the extra buttons.
std::optional<MouseEvent> mouse_event(int bits, int x, int y, bool release) {
  if (x < 1 || y < 1 || (bits & 128)) return std::nullopt;
  MouseEvent e;
  e.row = y - 1;
  e.column = x - 1;
  const int low = bits & 3;
  if (bits & 64) {
    if (release || low > 1) return std::nullopt;
    e.kind = low == 0 ? MouseEvent::Kind::wheel_up : MouseEvent::Kind::wheel_down;
    return e;
  }
  if (bits & 32) {
    e.kind = MouseEvent::Kind::motion;
    return e;
  }
  static constexpr Button buttons[] = {Button::left, Button::middle, Button::right};
  if (low == 3) {
    if (!release) return std::nullopt;
    e.kind = MouseEvent::Kind::release;
    return e;
  }
  e.kind = release ? MouseEvent::Kind::release : MouseEvent::Kind::press;
  e.button = buttons[low];
  return e;
}

}  // namespace

bool InputParser::pending() const { return state_ != State::ground; }

void InputParser::flush(std::vector<InputEvent>& out) {
  // Of an unfinished sequence only its ESC is kept: the rest was the tail
  // of a sequence, not typing.
  if (state_ == State::escape) out.push_back(esc_key);
  state_ = State::ground;
}

void InputParser::feed(std::span<const std::uint8_t> bytes, std::vector<InputEvent>& out) {
  for (auto b : bytes) step(b, out);
}

void InputParser::step(std::uint8_t byte, std::vector<InputEvent>& out) {
  switch (state_) {
    case State::ground:
      return ground(byte, out);
    case State::escape:
      return escape(byte, out);
    case State::csi:
    case State::ss3:
      return sequence(byte, out);
    case State::linux_function:
      state_ = State::ground;
      if (byte >= 'A' && byte <= 'E') out.push_back(Key{0, function_key(byte - 'A' + 1).plain});
      return;
    case State::x10_mouse:
      collected_[count_++] = byte;
      if (count_ == 3) {
        state_ = State::ground;
        finish_x10(out);
      }
      return;
    case State::utf8:
      if ((byte & 0xC0) != 0x80) {
        // A broken character is dropped; the byte starts afresh.
        state_ = State::ground;
        return ground(byte, out);
      }
      code_point_ = (code_point_ << 6) | (byte & 0x3F);
      if (++count_ == needed_) {
        state_ = State::ground;
        finish_utf8(out);
      }
      return;
  }
}

void InputParser::ground(std::uint8_t byte, std::vector<InputEvent>& out) {
  switch (byte) {
    case esc:
      state_ = State::escape;
      return;
    case 0x00:
      out.push_back(BreakEvent{});
      return;
    case 0x1C:
      out.push_back(QuitEvent{});
      return;
    case 0x1A:
      out.push_back(SuspendEvent{});
      return;
    case 0x0A:
    case 0x0D:
      out.push_back(enter);
      return;
    case 0x08:
    case 0x7F:
      out.push_back(backspace);
      return;
    case 0x09:
      out.push_back(tab);
      return;
    default:
      break;
  }
  if (byte < 0x20) {
    out.push_back(control_key(byte));
  } else if (byte < 0x80) {
    out.push_back(key_for_char(byte));
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    state_ = State::utf8;
    needed_ = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
    code_point_ = byte & (byte < 0xE0 ? 0x1F : byte < 0xF0 ? 0x0F : 0x07);
    count_ = 0;
  }
  // Other bytes above 0x7F cannot start a UTF-8 character: dropped.
}

void InputParser::escape(std::uint8_t byte, std::vector<InputEvent>& out) {
  params_.clear();
  overflow_ = false;
  if (byte == '[') {
    state_ = State::csi;
    return;
  }
  if (byte == 'O') {
    state_ = State::ss3;
    return;
  }
  if (byte == esc) {
    // The first ESC stood alone; the second may start a sequence.
    out.push_back(esc_key);
    return;
  }
  state_ = State::ground;
  if (byte >= 0x20 && byte <= 0x7F) {
    // ESC before a typing key is how terminals send Alt with it.
    if (auto k = alt_key(byte)) out.push_back(*k);
    return;
  }
  out.push_back(esc_key);
  ground(byte, out);
}

void InputParser::sequence(std::uint8_t byte, std::vector<InputEvent>& out) {
  if (byte >= 0x20 && byte <= 0x3F) {
    if (params_.size() < max_params)
      params_ += static_cast<char>(byte);
    else
      overflow_ = true;
    return;
  }
  const bool is_csi = state_ == State::csi;
  state_ = State::ground;
  if (byte >= 0x40 && byte <= 0x7E) {
    if (overflow_) return;
    if (is_csi && params_.empty() && byte == 'M') {
      state_ = State::x10_mouse;
      count_ = 0;
      return;
    }
    if (is_csi && params_.empty() && byte == '[') {
      state_ = State::linux_function;
      return;
    }
    if (is_csi)
      finish_csi(byte, out);
    else
      finish_ss3(byte, out);
    return;
  }
  // A control or non-ASCII byte breaks the sequence off: the rest of it is
  // dropped and the byte is taken on its own.
  ground(byte, out);
}

void InputParser::finish_csi(std::uint8_t final_byte, std::vector<InputEvent>& out) const {
  std::string_view params = params_;
  if (!params.empty() && params[0] == '<') {
    if (final_byte != 'M' && final_byte != 'm') return;
    auto n = numbers(params.substr(1));
    if (!n || n->size() != 3) return;
    if (auto e = mouse_event((*n)[0], (*n)[1], (*n)[2], final_byte == 'm')) out.push_back(*e);
    return;
  }
  auto n = numbers(params);
  if (!n) return;  // private replies such as CSI ? ... are not keys
  const int modifier = at(*n, 1, 1);
  if (final_byte == '~' || final_byte == '^' || final_byte == '$' || final_byte == '@') {
    auto k = tilde_key(at(*n, 0, 0));
    if (!k) return;
    // rxvt marks Ctrl, Shift and both by the final byte instead.
    const int rxvt = final_byte == '^' ? 5 : final_byte == '$' ? 2 : final_byte == '@' ? 6 : 0;
    out.push_back(extended(*k, rxvt ? rxvt : modifier));
    return;
  }
  if (final_byte == 'Z') {
    // Shift-Tab.
    out.push_back(Key{0, tab.scan});
    return;
  }
  if (final_byte >= 'a' && final_byte <= 'd') {
    // rxvt's Shift with an arrow.
    out.push_back(extended(*letter_key(final_byte - 'a' + 'A'), 2));
    return;
  }
  if (auto k = letter_key(final_byte)) out.push_back(extended(*k, modifier));
}

void InputParser::finish_ss3(std::uint8_t final_byte, std::vector<InputEvent>& out) const {
  auto n = numbers(params_);
  if (!n) return;
  const int modifier = at(*n, n->size() > 1 ? 1 : 0, 1);
  if (final_byte == 'M') {
    out.push_back(enter);
  } else if (final_byte >= 'a' && final_byte <= 'd') {
    // rxvt's Ctrl with an arrow.
    out.push_back(extended(*letter_key(final_byte - 'a' + 'A'), 5));
  } else if (auto k = letter_key(final_byte)) {
    out.push_back(extended(*k, modifier));
  }
}

void InputParser::finish_x10(std::vector<InputEvent>& out) const {
  const int bits = collected_[0] - 32;
  if (bits < 0) return;
  const bool release = (bits & 3) == 3 && !(bits & (32 | 64));
  if (auto e = mouse_event(bits, collected_[1] - 32, collected_[2] - 32, release))
    out.push_back(*e);
}

void InputParser::finish_utf8(std::vector<InputEvent>& out) const {
  static constexpr char32_t smallest[] = {0x80, 0x800, 0x10000};
  const char32_t c = code_point_;
  if (c < smallest[needed_ - 1] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return;
  // Characters with no code page 437 form cannot be typed on the PC.
  if (auto b = cp437::from_unicode(c)) out.push_back(key_for_char(*b));
}

std::vector<InputEvent> parse_input(std::span<const std::uint8_t> bytes) {
  InputParser parser;
  std::vector<InputEvent> out;
  parser.feed(bytes, out);
  parser.flush(out);
  return out;
}

}  // namespace mirald::terminal
