// The processor, as a program sees it before it runs anything beyond the
// 80286's instructions: FLAGS bits 12-15 as PUSHF shows them (always set
// on an 8086 or 8088, always clear on an 80286 in real mode), and an
// operand-size, address-size, FS or GS prefix or a 0Fh opcode taken as the
// crash it would be there. The engine itself is a 386.
#pragma once

#include <cstdint>

namespace mirald {

enum class Cpu { i8086, i80286, i80386 };

class OlderCpu {
 public:
  explicit OlderCpu(Cpu cpu);

  // Before each instruction. True when the instruction just run was a
  // PUSHF: the high byte of the FLAGS word it left on top of the stack is
  // to go through pushed_flags().
  bool flags_pushed() const;
  void pushed_flags(std::uint8_t& high);

  // Before the instruction that begins with `op`: why this processor has no
  // such instruction, or nullptr when it has.
  const char* lacks(std::uint8_t op);

 private:
  Cpu cpu_;
  bool after_pushf_ = false;
};

}  // namespace mirald
