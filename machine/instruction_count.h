// Instructions as a code hook counts them: Unicorn calls the hook again for
// every repetition of a REP string instruction, and those repetitions are
// counted apart, so that an instruction count is one per instruction.
#pragma once

#include <cstdint>

namespace mirald {

class InstructionCount {
 public:
  // The instruction at linear `address`, whose bytes start at `code`, is
  // about to run.
  void executed(const std::uint8_t* code, std::uint64_t address);

  std::uint64_t instructions() const { return instructions_; }
  // Runs of a REP string instruction after its first: Unicorn runs one for
  // each element that CX counts.
  std::uint64_t repetitions() const { return repetitions_; }

 private:
  std::uint64_t instructions_ = 0, repetitions_ = 0;
  std::uint64_t last_ = ~std::uint64_t{0};
};

}  // namespace mirald
