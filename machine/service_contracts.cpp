/*
 * Replaces the register bits that a contract leaves undefined with pseudo-random ones and keeps
 * the other bits.
 */
#include "machine/service_contracts.h"

#include <utility>

namespace mirald {

// xorshift64
std::uint32_t Garbler::noise() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 7;
  state_ ^= state_ << 17;
  return static_cast<std::uint32_t>(state_);
}

void Garbler::garble(const Undefined& undefined, WideRegs& regs) {
  const std::pair<std::uint32_t*, std::uint32_t> registers[] = {
      {&regs.eax, undefined.eax}, {&regs.ebx, undefined.ebx},      {&regs.ecx, undefined.ecx},
      {&regs.edx, undefined.edx}, {&regs.esi, undefined.esi},      {&regs.edi, undefined.edi},
      {&regs.ebp, undefined.ebp}, {&regs.eflags, undefined.eflags}};
  for (const auto& [reg, mask] : registers) {
    // With mask FFFF0000h, 12345678h keeps its 5678h and gets a new upper half. An empty mask
    // draws no noise, so the masks met so far decide what comes next.
    if (mask != 0) *reg = (*reg & ~mask) | (noise() & mask);
  }
  if (undefined.fs_gs) {
    regs.fs = static_cast<std::uint16_t>(noise());
    regs.gs = static_cast<std::uint16_t>(noise());
  }
}

}  // namespace mirald
