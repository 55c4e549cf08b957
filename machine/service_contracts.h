// What the published interface of a service leaves undefined once the
// service has answered: the registers and flags that it neither hands back
// nor promises to keep. Each row of an interrupt's table holds its
// function's contract; a PC in strict mode garbles what it leaves
// undefined, so that a program which counts on one of them, or a wrapper
// that hides from its compiler what a call changes, goes wrong in the tests
// rather than on some real PC.
#pragma once

#include <cstdint>

#include "machine/service_call.h"

namespace mirald {

// Bits of each 32-bit register left undefined, and whether FS and GS are.
struct Undefined {
  std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0, ebp = 0;
  std::uint32_t eflags = 0;
  bool fs_gs = false;
};

namespace undefined_bits {
inline constexpr std::uint32_t all = 0xFFFFFFFF;
inline constexpr std::uint32_t above_ax = 0xFFFF0000;
inline constexpr std::uint32_t above_al = 0xFFFFFF00;
inline constexpr std::uint32_t all_but_ah = 0xFFFF00FF;
inline constexpr std::uint32_t low_word = 0x0000FFFF;
inline constexpr std::uint32_t carry = 0x0001;
inline constexpr std::uint32_t zero = 0x0040;
// CF, PF, AF, ZF, SF, OF. The direction, interrupt and trap flags come
// back as they were: every caller counts on that.
inline constexpr std::uint32_t status_flags = 0x08D5;
}  // namespace undefined_bits

// AX selects the function, so none of EAX is promised beyond what comes
// back in it (`eax`); of the status flags only `returned_flags` come back;
// FS and GS are in no interface of the 8086 era.
constexpr Undefined leaving_eax(std::uint32_t eax, std::uint32_t returned_flags = 0) {
  Undefined u;
  u.eax = eax;
  u.eflags = undefined_bits::status_flags & ~returned_flags;
  u.fs_gs = true;
  return u;
}

// A function's contract: what it leaves undefined, which for a few
// functions depends on whether they answer with CF or ZF set.
struct Contract {
  enum class Flag { none, carry, zero };
  Undefined left;
  Flag flag = Flag::none;
  Undefined left_when_set = {};  // in place of `left` when `flag` comes back set

  constexpr const Undefined& after(const Regs& answer) const {
    const bool set = (flag == Flag::carry && answer.carry) || (flag == Flag::zero && answer.zero);
    return set ? left_when_set : left;
  }
};

// The 32-bit registers that strict mode garbles.
struct WideRegs {
  std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0, ebp = 0;
  std::uint32_t eflags = 0;
  std::uint16_t fs = 0, gs = 0;
};

// Strict mode's garbage: the same on every run, so that a failure repeats.
class Garbler {
 public:
  void garble(const Undefined& undefined, WideRegs& regs);

 private:
  std::uint64_t state_ = 0x9E3779B97F4A7C15;
  std::uint32_t noise();
};

}  // namespace mirald
