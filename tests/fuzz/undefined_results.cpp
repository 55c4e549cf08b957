#include "tests/fuzz/undefined_results.h"

namespace mirald::test {
namespace {

constexpr Undefined not_compared{false, 0, false, false};

Undefined flags(std::uint32_t mask) { return Undefined{true, mask, false, false}; }

// A shift or rotate group (C0h, C1h, D0h-D3h) by `count`, of `width` bits.
Undefined shift(int kind, unsigned count, unsigned width) {
  if (kind == 6) return not_compared;  // undocumented
  const unsigned masked = count & 0x1F;
  if (masked == 0) return flags(0);
  std::uint32_t mask = masked > 1 ? flag_of : 0;
  if (kind >= 4) {
    mask |= flag_af;
    if ((kind == 4 || kind == 5) && masked >= width) mask |= flag_cf;
  }
  return flags(mask);
}

// Bytes of a ModR/M byte at `modrm` with its SIB byte and displacement.
std::size_t modrm_length(std::uint8_t modrm, std::uint8_t sib, bool address32) {
  const int mod = modrm >> 6, rm = modrm & 7;
  if (mod == 3) return 1;
  if (!address32) return 1 + (mod == 1 ? 1 : mod == 2 || (mod == 0 && rm == 6) ? 2 : 0);
  std::size_t n = 1;
  if (rm == 4) {
    ++n;
    if (mod == 0 && (sib & 7) == 5) n += 4;
  }
  return n + (mod == 1 ? 1 : mod == 2 || (mod == 0 && rm == 5) ? 4 : 0);
}

}  // namespace

Undefined undefined_after(std::span<const std::uint8_t> code, const Operands& operands) {
  std::size_t at = 0;
  bool operand32 = false, address32 = false;
  int size_prefixes = 0, address_prefixes = 0;
  bool repe = false, repne = false;
  const auto byte = [&](std::size_t i) -> std::uint8_t { return i < code.size() ? code[i] : 0; };
  for (; at < 15; ++at) {
    const std::uint8_t b = byte(at);
    if (b == 0xF0) return not_compared;  // LOCK
    if (b == 0x66) {
      // libx86emu's known fault, not mended: a second one toggles back.
      if (++size_prefixes > 1) return not_compared;
      operand32 = !operand32;
      continue;
    }
    if (b == 0x67) {
      if (++address_prefixes > 1) return not_compared;
      address32 = !address32;
      continue;
    }
    if (b == 0xF2) repne = true;
    if (b == 0xF3) repe = true;
    if (b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0x64 || b == 0x65 || b == 0xF2 ||
        b == 0xF3)
      continue;
    break;
  }
  // A long run of prefixes may make the instruction longer than the 15
  // bytes past which a 386 faults, which libx86emu does not check; REPE and
  // REPNE together the manual leaves undefined.
  if (at > 7 || (repe && repne)) return not_compared;
  const std::uint8_t op = byte(at);
  const int reg = (byte(at + 1) >> 3) & 7;
  const unsigned width = (op & 1) ? (operand32 ? 32 : 16) : 8;
  const std::uint8_t cl = static_cast<std::uint8_t>(operands.ecx);

  if (op >= 0xD8 && op <= 0xDF) return not_compared;  // the coprocessor
  // A near jump, call or return with a 32-bit operand may leave IP past
  // FFFFh, where a 386 faults and neither engine does.
  if (operand32 &&
      ((op >= 0x70 && op <= 0x7F) || (op >= 0xE0 && op <= 0xE3) || op == 0xE8 || op == 0xE9 ||
       op == 0xEB || op == 0xC2 || op == 0xC3 || op == 0xCA || op == 0xCB || op == 0xCF ||
       op == 0xEA || op == 0x9A || (op == 0xFF && reg >= 2 && reg <= 5) ||
       (op == 0x0F && byte(at + 1) >= 0x80 && byte(at + 1) <= 0x8F)))
    return not_compared;
  // libx86emu's known fault, not mended: LOOP, LOOPE, LOOPNE and JCXZ with
  // a 32-bit address size count in CX, where a 386 counts in ECX.
  if (address32 && op >= 0xE0 && op <= 0xE3) return not_compared;
  // Encodings the manual leaves out of its opcode map: Unicorn runs some
  // as their /0 forms and refuses others, the interpreter the other way.
  if (((op == 0xC6 || op == 0xC7 || op == 0x8F) && reg != 0) || (op == 0xFE && reg > 1) ||
      (op == 0xFF && reg == 7) || ((op == 0x8C || op == 0x8E) && reg > 5) ||
      (op == 0x8E && reg == 1) || ((op == 0xF6 || op == 0xF7) && reg == 1))
    return not_compared;
  switch (op) {
    case 0x9B:  // WAIT
    case 0xD6:  // SALC
    case 0xF1:  // ICEBP
    case 0xF4:  // HLT
    case 0xE4:
    case 0xE5:
    case 0xE6:
    case 0xE7:
    case 0xEC:
    case 0xED:
    case 0xEE:
    case 0xEF:
    case 0x6C:
    case 0x6D:
    case 0x6E:
    case 0x6F:
      return not_compared;
    case 0xD0:
    case 0xD1:
      return shift(reg, 1, width);
    case 0xD2:
    case 0xD3:
      return shift(reg, cl, width);
    case 0xC0:
    case 0xC1:
      return shift(reg, byte(at + 1 + modrm_length(byte(at + 1), byte(at + 2), address32)), width);
    case 0x20:
    case 0x21:
    case 0x22:
    case 0x23:
    case 0x24:
    case 0x25:
    case 0x08:
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x30:
    case 0x31:
    case 0x32:
    case 0x33:
    case 0x34:
    case 0x35:
    case 0x84:
    case 0x85:
    case 0xA8:
    case 0xA9:
      return flags(flag_af);
    case 0x80:
    case 0x81:
    case 0x82:
    case 0x83:
      return flags(reg == 1 || reg == 4 || reg == 6 ? flag_af : 0);
    case 0xF6:
    case 0xF7:
      if (reg == 0 || reg == 1) return flags(flag_af);
      if (reg == 4 || reg == 5) return flags(flag_sf | flag_zf | flag_af | flag_pf);
      if (reg == 6 || reg == 7) return flags(arithmetic_flags);
      return flags(0);
    case 0x69:
    case 0x6B:
      return flags(flag_sf | flag_zf | flag_af | flag_pf);
    case 0x37:
    case 0x3F:
      return flags(flag_of | flag_sf | flag_zf | flag_pf);
    case 0x27:
    case 0x2F: {
      const std::uint8_t al = static_cast<std::uint8_t>(operands.eax);
      if ((al & 0x0F) > 9 || (al >> 4) > 9 || (operands.eflags & flag_af)) return not_compared;
      return flags(flag_of);
    }
    case 0xD4:
    case 0xD5:
      return flags(flag_of | flag_af | flag_cf);
    case 0x0F:
      break;
    default:
      return flags(0);
  }

  // Two-byte opcodes: those of the 386's list, the rest not compared.
  const std::uint8_t op2 = byte(at + 1);
  const int reg2 = (byte(at + 2) >> 3) & 7;
  if ((op2 >= 0x80 && op2 <= 0x8F) || (op2 >= 0x90 && op2 <= 0x9F)) return flags(0);  // Jcc, SETcc
  switch (op2) {
    case 0xA0:  // PUSH FS
    case 0xA1:  // POP FS
    case 0xA8:  // PUSH GS
    case 0xA9:  // POP GS
    case 0xB2:  // LSS
    case 0xB4:  // LFS
    case 0xB5:  // LGS
    case 0xB6:  // MOVZX
    case 0xB7:
    case 0xBE:  // MOVSX
    case 0xBF:
      return flags(0);
    case 0xAF:  // IMUL
      return flags(flag_sf | flag_zf | flag_af | flag_pf);
    case 0xA3:  // BT, BTS, BTR, BTC
    case 0xAB:
    case 0xB3:
    case 0xBB:
      return flags(flag_of | flag_sf | flag_zf | flag_af | flag_pf);
    case 0xBA:
      return reg2 >= 4 ? flags(flag_of | flag_sf | flag_zf | flag_af | flag_pf) : not_compared;
    case 0xBC:  // BSF, BSR
    case 0xBD: {
      // With a REP prefix, which the manual gives to string instructions
      // only, a later x86 runs TZCNT and LZCNT, and Unicorn is one.
      if (repe || repne) return not_compared;
      Undefined u = flags(flag_cf | flag_of | flag_sf | flag_af | flag_pf);
      u.destination_if_zero = true;
      return u;
    }
    case 0xA4:  // SHLD, SHRD
    case 0xA5:
    case 0xAC:
    case 0xAD: {
      const std::size_t imm = at + 2 + modrm_length(byte(at + 2), byte(at + 3), address32);
      const unsigned count = ((op2 & 1) ? cl : byte(imm)) & 0x1F;
      const unsigned bits = operand32 ? 32 : 16;
      if (count == 0) return flags(0);
      // The manual's outline: "IF ShiftAmt >= OperandSize THEN (* Bad
      // parameters *)", a 16-bit one by 16 too (later manuals say more
      // than the width).
      if (count >= bits) {
        // Only a register's undefined value can be handed from one engine
        // to the other.
        if ((byte(at + 2) >> 6) != 3) return not_compared;
        Undefined u = flags(arithmetic_flags);
        u.destination = true;
        return u;
      }
      return flags(flag_af | (count > 1 ? flag_of : 0));
    }
    default:
      return not_compared;
  }
}

}  // namespace mirald::test
