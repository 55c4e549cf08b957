#include "machine/older_cpu.h"

namespace mirald {

OlderCpu::OlderCpu(Cpu cpu) : cpu_(cpu) {}

bool OlderCpu::flags_pushed() const { return after_pushf_; }

void OlderCpu::pushed_flags(std::uint8_t& high) {
  after_pushf_ = false;
  high = cpu_ == Cpu::i8086 ? (high | 0xF0) : (high & 0x0F);
}

const char* OlderCpu::lacks(std::uint8_t op) {
  switch (op) {
    case 0x9C:  // PUSHF
      after_pushf_ = true;
      return nullptr;
    case 0x0F:  // two-byte opcodes: the 80286 has them for protected mode only
    case 0x64:  // FS
    case 0x65:  // GS
    case 0x66:  // operand size
    case 0x67:  // address size
      return cpu_ == Cpu::i8086 ? "an 8086 has no instruction that begins with this byte"
                                : "an 80286 has no instruction that begins with this byte";
    default:
      return nullptr;
  }
}

}  // namespace mirald
