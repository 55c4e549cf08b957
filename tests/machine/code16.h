// Writes small real-mode programs for the tests, instruction by instruction,
// as a COM image that DOS loads at offset 0x100.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace mirald::test {

enum class R16 : std::uint8_t { ax = 0, cx = 1, dx = 2, bx = 3, sp = 4, bp = 5, si = 6, di = 7 };

class Code {
 public:
  static constexpr std::uint16_t origin = 0x100;

  // The memory offset of the next instruction.
  std::uint16_t here() const { return static_cast<std::uint16_t>(origin + code_end_); }

  Code& bytes(std::initializer_list<std::uint8_t> b) {
    for (std::uint8_t x : b) emit(x);
    return *this;
  }
  Code& mov(R16 r, std::uint16_t v) { return bytes({std::uint8_t(0xB8 + int(r)), lo(v), hi(v)}); }
  Code& interrupt(std::uint8_t n) { return bytes({0xCD, n}); }
  // mov [addr], r
  Code& store(R16 r, std::uint16_t addr) {
    return bytes({0x89, std::uint8_t(0x06 | int(r) << 3), lo(addr), hi(addr)});
  }
  // mov [addr], sreg (es 0, cs 1, ss 2, ds 3, fs 4, gs 5)
  Code& store_segment(int sreg, std::uint16_t addr) {
    return bytes({0x8C, std::uint8_t(0x06 | sreg << 3), lo(addr), hi(addr)});
  }
  // pushf; pop word [addr]
  Code& store_flags(std::uint16_t addr) { return bytes({0x9C, 0x8F, 0x06, lo(addr), hi(addr)}); }
  // inc word [addr]
  Code& increment(std::uint16_t addr) { return bytes({0xFF, 0x06, lo(addr), hi(addr)}); }
  // jmp short to a memory offset
  Code& jump(std::uint16_t to) {
    const int rel = int(to) - (int(here()) + 2);
    return bytes({0xEB, std::uint8_t(rel)});
  }
  // cmp al, v; je to
  Code& jump_if_al(std::uint8_t v, std::uint16_t to) {
    bytes({0x3C, v});
    const int rel = int(to) - (int(here()) + 2);
    return bytes({0x74, std::uint8_t(rel)});
  }
  // call near to a memory offset
  Code& call_near(std::uint16_t to) {
    const int rel = int(to) - (int(here()) + 3);
    return bytes({0xE8, lo(std::uint16_t(rel)), hi(std::uint16_t(rel))});
  }
  Code& exit() { return mov(R16::ax, 0x4C00).interrupt(0x21); }

  // Bytes placed at a memory offset beyond the code.
  Code& put_at(std::uint16_t addr, std::initializer_list<std::uint8_t> b) {
    for (std::uint8_t x : b) put(addr++, x);
    return *this;
  }
  // Data placed at a memory offset beyond the code.
  Code& data(std::uint16_t addr, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) put(addr + i, std::uint8_t(text[i]));
    return *this;
  }
  // A NUL-terminated string.
  Code& string(std::uint16_t addr, std::string_view text) {
    data(addr, text);
    put(addr + text.size(), 0);
    return *this;
  }

  const std::vector<std::uint8_t>& image() const { return image_; }

 private:
  std::vector<std::uint8_t> image_;
  std::size_t code_end_ = 0;

  static std::uint8_t lo(std::uint16_t v) { return v & 0xFF; }
  static std::uint8_t hi(std::uint16_t v) { return v >> 8; }
  void put(std::size_t addr, std::uint8_t b) {
    const std::size_t i = addr - origin;
    if (image_.size() <= i) image_.resize(i + 1, 0x90);
    image_[i] = b;
  }
  void emit(std::uint8_t b) { put(origin + code_end_++, b); }
};

}  // namespace mirald::test
