#include "machine/instruction_count.h"

namespace mirald {
namespace {

// A REP or REPNE prefix among the instruction's prefixes, before a string
// instruction (INS, OUTS, MOVS, CMPS, STOS, LODS, SCAS).
bool rep_string(const std::uint8_t* code) {
  bool rep = false;
  for (int i = 0; i < 4; ++i, ++code) {
    switch (*code) {
      case 0xF2:
      case 0xF3:
        rep = true;
        continue;
      case 0x26:
      case 0x2E:
      case 0x36:
      case 0x3E:
      case 0x64:
      case 0x65:
      case 0x66:
      case 0x67:
        continue;
      default:
        break;
    }
    break;
  }
  const std::uint8_t op = *code;
  return rep &&
         ((op >= 0x6C && op <= 0x6F) || (op >= 0xA4 && op <= 0xA7) || (op >= 0xAA && op <= 0xAF));
}

}  // namespace

void InstructionCount::executed(const std::uint8_t* code, std::uint64_t address) {
  if (address == last_ && rep_string(code))
    ++repetitions_;
  else
    ++instructions_;
  last_ = address;
}

}  // namespace mirald
