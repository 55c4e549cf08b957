// Strict mode: each service the copies use keeps what its interface keeps
// and garbles what it leaves undefined; a function outside those is a
// fault. And the older processors' FLAGS as PUSHF shows them.
#include <gtest/gtest.h>

#include "tests/machine/pc_harness.h"
#include "tests/support/case_name.h"

namespace mirald::test {
namespace {

using test::PrintTo;

// What one call left behind: the harness's own result, plus the registers that it does not hold.
struct Seen {
  CallResult call;
  std::uint16_t si, di, bp, fs, gs;
};

// Each test presets registers with telling values, makes one call and checks which values survive.
// A garbled register is only required to differ from its preset, since no particular garbage is
// promised.
class StrictServices : public PcHarness {
 protected:
  // SI, DI, BP, FS and GS set before the call, everything stored after it.
  Seen run_call(std::uint8_t intno, std::uint16_t ax, bool strict, std::uint16_t bx = 0x1234,
                std::uint16_t cx = 0x5678, std::uint16_t dx = 0x9ABC) {
    Code code;
    code.mov(R16::si, 0x1111).mov(R16::di, 0x2222).mov(R16::bp, 0x3333);
    // The extra stores follow the call directly, before any other code can change the registers.
    // Each takes one word, from results + 10 for SI to results + 18 for GS; 4 and 5 are the x86
    // numbers of FS and GS.
    call(code, intno, ax, bx, cx, dx)
        .store(R16::si, results + 10)
        .store(R16::di, results + 12)
        .store(R16::bp, results + 14)
        .store_segment(4, results + 16)
        .store_segment(5, results + 18)
        .exit();
    PcOptions o = options();
    o.strict_services = strict;
    auto pc = load(code, o);
    const CallResult r = call_once(*pc);
    // The order must match the fields of Seen, as the list fills them by position.
    return {r,
            word(*pc, results + 10),
            word(*pc, results + 12),
            word(*pc, results + 14),
            word(*pc, results + 16),
            word(*pc, results + 18)};
  }
};

TEST_F(StrictServices, VideoKeepsBxCxDxAndGarblesSiDiBpAxFsGs) {
  const Seen s = run_call(0x10, 0x0200, true, 0x0000, 0x5678, 0x0A05);
  EXPECT_EQ(s.call.bx, 0x0000);
  EXPECT_EQ(s.call.cx, 0x5678);
  EXPECT_EQ(s.call.dx, 0x0A05);
  EXPECT_NE(s.call.ax, 0x0200);
  EXPECT_NE(s.si, 0x1111);
  EXPECT_NE(s.di, 0x2222);
  EXPECT_NE(s.bp, 0x3333);
  // One nonzero register of the two is enough. With strict mode off the same call leaves both at
  // 0.
  EXPECT_NE(s.fs | s.gs, 0);
}

TEST_F(StrictServices, DosGarblesTheHalfOfAxThatDoesNotComeBack) {
  const Seen s = run_call(0x21, 0x1900, true);
  // Function 19h returns the current drive in AL, counted from A = 0, so drive C gives 2. AH
  // carries no result and must lose its 19h.
  EXPECT_EQ(s.call.ax & 0xFF, 'C' - 'A');
  EXPECT_NE(s.call.ax >> 8, 0x19);
  EXPECT_EQ(s.call.bx, 0x1234);
  EXPECT_EQ(s.call.cx, 0x5678);
  EXPECT_EQ(s.call.dx, 0x9ABC);
  EXPECT_EQ(s.si, 0x1111);
  EXPECT_EQ(s.di, 0x2222);
  EXPECT_EQ(s.bp, 0x3333);
}

TEST_F(StrictServices, KeyStatusWithNoKeyKeepsZfAndGarblesAx) {
  const Seen s = run_call(0x16, 0x0100, true);
  EXPECT_TRUE(s.call.zero());
  EXPECT_NE(s.call.ax, 0x0100);
}

// The same cursor call as in the video test above, so the strict option alone accounts for the
// difference.
TEST_F(StrictServices, OffTheServicesLeaveAllElseAlone) {
  const Seen s = run_call(0x10, 0x0200, false, 0x0000, 0x5678, 0x0A05);
  EXPECT_EQ(s.call.ax, 0x0200);
  EXPECT_EQ(s.si, 0x1111);
  EXPECT_EQ(s.di, 0x2222);
  EXPECT_EQ(s.bp, 0x3333);
  EXPECT_EQ(s.fs | s.gs, 0);
}

TEST_F(StrictServices, AFunctionThatNoCopyUsesIsAFault) {
  Code code;
  call(code, 0x21, 0x3000).exit();  // DOS version
  PcOptions o = options();
  o.strict_services = true;
  auto pc = load(code, o);
  EXPECT_EQ(pc->run(1'000'000), Stop::crashed);
  EXPECT_NE(pc->crash_message().find("INT 21h with AX = 3000h"), std::string::npos)
      << pc->crash_message();
}

// POPF of 0x7000, then PUSHF: bits 12-15 as each processor shows them.
struct FlagsCase {
  const char* name;
  Cpu cpu;
  std::uint16_t top_nibble;
};

class OlderCpuFlags : public PcHarness, public testing::WithParamInterface<FlagsCase> {};

// 7000h sets bits 12 to 14 and clears bit 15. The 8086 shows all four as ones (F), the 80286 in
// real mode as zeros (0), and the 80386 keeps what was loaded (7).
TEST_P(OlderCpuFlags, ShowBits12To15AsThatProcessorDoes) {
  Code code;
  code.mov(R16::ax, 0x7000).bytes({0x50, 0x9D}).store_flags(results).exit();  // push ax; popf
  PcOptions o = options();
  o.cpu = GetParam().cpu;
  auto pc = load(code, o);
  ASSERT_EQ(pc->run(1'000'000), Stop::ended) << pc->crash_message();
  EXPECT_EQ(word(*pc, results) >> 12, GetParam().top_nibble);
}

INSTANTIATE_TEST_SUITE_P(Cpus, OlderCpuFlags,
                         testing::Values(FlagsCase{"i8086", Cpu::i8086, 0xF},
                                         FlagsCase{"i80286", Cpu::i80286, 0x0},
                                         FlagsCase{"i80386", Cpu::i80386, 0x7}),
                         case_name);

TEST_F(StrictServices, AnOperandSizePrefixCrashesAnOlderProcessor) {
  // The prefix 66h exists only from the 80386 on, so both older processors must stop at it.
  for (Cpu cpu : {Cpu::i8086, Cpu::i80286}) {
    Code code;
    code.bytes({0x66, 0x31, 0xC0}).exit();  // xor eax, eax
    PcOptions o = options();
    o.cpu = cpu;
    auto pc = load(code, o);
    EXPECT_EQ(pc->run(1'000'000), Stop::crashed);
  }
}

}  // namespace
}  // namespace mirald::test
