// What the 386 leaves undefined after an instruction, the one rule by which
// the differential fuzzing of the two CPU engines compares their registers.
// From the 80386 Programmer's Reference Manual (1986), each instruction's
// "Flags Affected", and its list of opcodes:
//
// | instructions                              | undefined after them               |
// |-------------------------------------------|------------------------------------|
// | SHL, SHR, SAR by a masked count > 0       | AF                                 |
// | shifts and rotates by a masked count > 1  | OF                                 |
// | SHL, SHR by at least the operand's width  | CF                                 |
// | SHLD, SHRD by a masked count > 0          | AF; OF when > 1; all flags and the |
// |                                           | destination when >= the width      |
// | AND, OR, XOR, TEST                        | AF                                 |
// | MUL, IMUL                                 | SF, ZF, AF, PF                     |
// | DIV, IDIV                                 | CF, OF, SF, ZF, AF, PF             |
// | AAA, AAS                                  | OF, SF, ZF, PF                     |
// | DAA, DAS                                  | OF                                 |
// | AAM, AAD                                  | OF, AF, CF                         |
// | BSF, BSR                                  | CF, OF, SF, AF, PF; the            |
// |                                           | destination when the source is 0   |
// | BT, BTS, BTR, BTC                         | OF, SF, ZF, AF, PF                 |
//
// And instructions the comparison stops before, as no 386 defines what
// they do in a COM program's real mode, or both engines rightly differ:
// - opcodes a 386 lacks (486 and later: BSWAP, CMPXCHG, XADD, CPUID, RDTSC,
//   RDMSR, WRMSR, CMOVcc, INVD, WBINVD, INVLPG, and the rest of 0Fh not
//   listed in the manual), and undocumented ones (SALC D6h, ICEBP F1h,
//   shift group /6) and encodings missing from the opcode map (C6h, C7h,
//   8Fh /1-7, F6h and F7h /1, FEh /2-7, FFh /7, MOV to or from segment
//   register 6 or 7, MOV to CS);
// - the coprocessor's (D8h-DFh, WAIT), as a PC may or may not have one;
// - system instructions (0F 00h-0F 07h, MOV to or from CRn, DRn, TRn), HLT,
//   and any LOCK prefix, which a 386 faults on most instructions;
// - IN and OUT, whose answers are the devices';
// - BSF and BSR with a REP prefix, which the manual gives to string
//   instructions only: a later x86, as Unicorn is, runs TZCNT and LZCNT;
// - DAA and DAS of an AL that is not two decimal digits, or with AF set:
//   the manual defines them for the sum or difference of two packed
//   decimal numbers, and its outline of the steps (the second test on AL
//   once adjusted) differs from later Intel manuals' (on AL as it was);
//   libx86emu follows the manual, Unicorn the later ones (DAS of 00h with
//   AF set: 9Ah against FAh);
// - more than 7 prefixes (the 15-byte limit, which libx86emu does not
//   check), and REPE with REPNE;
// - near and far jumps, calls and returns with a 32-bit operand size,
//   which may leave IP past FFFFh;
// - where libx86emu is known to be wrong and its adapter does not mend it:
//   a repeated operand- or address-size prefix, which it takes as undoing
//   the first, and LOOP, LOOPE, LOOPNE, JCXZ with a 32-bit
//   address size, which count in CX.
#pragma once

#include <cstdint>
#include <span>

namespace mirald::test {

inline constexpr std::uint32_t flag_cf = 0x001, flag_pf = 0x004, flag_af = 0x010, flag_zf = 0x040,
                               flag_sf = 0x080, flag_of = 0x800;
inline constexpr std::uint32_t arithmetic_flags =
    flag_cf | flag_pf | flag_af | flag_zf | flag_sf | flag_of;

struct Undefined {
  bool compared = true;              // false: stop before this instruction
  std::uint32_t flags = 0;           // EFLAGS bits left undefined
  bool destination_if_zero = false;  // BSF, BSR: when the source is zero
  bool destination = false;          // SHLD, SHRD past the width
};

// The registers an instruction's undefined results depend on.
struct Operands {
  std::uint32_t ecx = 0;
  std::uint32_t eax = 0;
  std::uint32_t eflags = 0;
};

// `code` holds the instruction's bytes from its first prefix (at least 15
// when the memory has them), in real mode.
Undefined undefined_after(std::span<const std::uint8_t> code, const Operands& operands);

}  // namespace mirald::test
