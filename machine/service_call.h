// A call to one of the PC's services: the registers it gets and changes in
// place, and what it answers. Every service (BIOS, DOS, mouse, printer) is
// called in this one shape, through its interrupt's table
// (machine/service_table.h).
#pragma once

#include <cstdint>

namespace mirald {

// Every register that a service takes or hands back.
struct Regs {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  bool carry = false;  // CF: DOS's error flag
  bool zero = false;   // ZF: the BIOS keyboard's "no key waits"
  std::uint16_t si = 0, di = 0, bp = 0;
  std::uint16_t ds = 0, es = 0;  // the segments of DS:DX, DS:SI, ES:BX
};

constexpr std::uint8_t low(std::uint16_t r) { return static_cast<std::uint8_t>(r & 0xFF); }
constexpr std::uint8_t high(std::uint16_t r) { return static_cast<std::uint8_t>(r >> 8); }
constexpr void set_low(std::uint16_t& r, std::uint8_t v) {
  r = static_cast<std::uint16_t>((r & 0xFF00) | v);
}
constexpr void set_high(std::uint16_t& r, std::uint8_t v) {
  r = static_cast<std::uint16_t>((r & 0x00FF) | (v << 8));
}

enum class Answer {
  done,     // the registers hold the answer
  wait,     // no input to answer with yet: the call is made again once some comes
  end,      // the program ends here (DOS's exit or its break handling)
  missing,  // the PC does not provide this function: the registers hold
            // what a caller gets from it all the same
};

}  // namespace mirald
