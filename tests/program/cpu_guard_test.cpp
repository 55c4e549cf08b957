// Below a 386: the entry's bytes up to the branch that a 386 takes hold
// nothing an 8086 lacks, and on an 8086 or an 80286 a real copy writes its
// message through DOS and ends, touching neither the screen nor a file.
#include <capstone/capstone.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "maker/program_image.h"
#include "program/core/image_layout.h"
#include "tests/program/copy_run.h"
#include "tests/support/temp_dir.h"

namespace mirald {

// GoogleTest finds it beside Cpu, for the suite's names and parameters.
static std::string cpu_name(Cpu cpu) { return cpu == Cpu::i8086 ? "i8086" : "i80286"; }
static void PrintTo(Cpu cpu, std::ostream* os) { *os << cpu_name(cpu); }

}  // namespace mirald

namespace mirald::test {
namespace {

// Prefixes and opcodes that an 8086 does not have: FS, GS, operand and
// address size, the 0Fh opcodes, and what the 80186 added.
bool not_8086(std::uint8_t op) {
  return op == 0x0F || (op >= 0x60 && op <= 0x6F) || op == 0xC0 || op == 0xC1 || op == 0xC8 ||
         op == 0xC9;
}

bool names_fs_or_gs(const cs_x86& x86) {
  for (int i = 0; i < x86.op_count; ++i) {
    const cs_x86_op& op = x86.operands[i];
    if (op.type == X86_OP_REG && (op.reg == X86_REG_FS || op.reg == X86_REG_GS)) return true;
    if (op.type == X86_OP_MEM && (op.mem.segment == X86_REG_FS || op.mem.segment == X86_REG_GS))
      return true;
  }
  return false;
}

// Decodes from the jump's target up to the furthest target of the branches
// on the way, where the code for a 386 begins.
TEST(CpuGuard, HoldsOnly8086InstructionsUpToThe386Branch) {
  const auto image = program_image;
  const std::uint16_t entry =
      static_cast<std::uint16_t>(3 + (image[image::jump + 1] | image[image::jump + 2] << 8));
  csh cs;
  ASSERT_EQ(cs_open(CS_ARCH_X86, CS_MODE_16, &cs), CS_ERR_OK);
  cs_option(cs, CS_OPT_DETAIL, CS_OPT_ON);
  std::uint16_t at = entry;
  std::uint64_t branch_386 = 0;
  std::vector<std::string> decoded;
  while (branch_386 == 0 || at < branch_386) {
    ASSERT_LT(at, image.size());
    ASSERT_LT(decoded.size(), 64u) << "no branch past the guard";
    cs_insn* insn = nullptr;
    ASSERT_EQ(
        cs_disasm(cs, image.data() + at, image.size() - at, image::load_offset + at, 1, &insn), 1u)
        << "undecodable at image offset " << at;
    const std::string text = std::string(insn->mnemonic) + " " + insn->op_str;
    for (std::uint16_t i = 0; i < insn->size; ++i) {
      const std::uint8_t b = insn->bytes[i];
      const bool is_8086_prefix =
          b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0xF0 || b == 0xF2 || b == 0xF3;
      EXPECT_FALSE(not_8086(b)) << text << " at image offset " << at;
      if (!is_8086_prefix) break;  // the opcode: its operands may hold any byte
    }
    EXPECT_FALSE(names_fs_or_gs(insn->detail->x86)) << text;
    if (cs_insn_group(cs, insn, CS_GRP_JUMP)) {
      const cs_x86_op& target = insn->detail->x86.operands[0];
      ASSERT_EQ(target.type, X86_OP_IMM) << text;
      branch_386 = std::max<std::uint64_t>(branch_386, target.imm - image::load_offset);
    }
    decoded.push_back(text);
    at = static_cast<std::uint16_t>(at + insn->size);
    cs_free(insn, 1);
  }
  cs_close(&cs);
  ASSERT_GE(decoded.size(), 2u);
  // The way below a 386 ends the program before the 386 code.
  EXPECT_EQ(decoded[decoded.size() - 2], "mov ax, 0x4c01");
  EXPECT_EQ(decoded.back(), "int 0x21");
  // ...and the first instruction past the branch is one for a 386.
  EXPECT_EQ(image[at], 0x66);
}

class OlderCpu : public testing::TestWithParam<Cpu> {};

TEST_P(OlderCpu, GetsTheMessageAndTheCopyEndsTouchingNothing) {
  RunSetup setup;
  setup.pc.cpu = GetParam();
  CopyRun run(numbered_lines(30), "", setup);
  EXPECT_TRUE(run.ended()) << run.pc().crash_message();
  EXPECT_EQ(run.pc().exit_code(), 1);
  EXPECT_EQ(run.pc().console_output(),
            "MIRALD n\x82"
            "cessite un processeur 80386 ou plus r\x82"
            "cent.\r\n");
  // The screen and the cursor as a PC that ran nothing shows them.
  PcOptions options;
  options.dir = run.dir();
  const Pc untouched(run.copy(), options);
  EXPECT_EQ(run.pc().video().screen(), untouched.video().screen());
  EXPECT_EQ(run.pc().video().mode(), untouched.video().mode());
  EXPECT_EQ(run.cursor(), untouched.video().cursor());
  EXPECT_EQ(names_in(run.dir()), (std::vector<std::string>{"TEST.COM"}));
  const std::string file = run.file("TEST.COM");
  EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.end()), run.copy());
  EXPECT_EQ(run.pc().files().open_count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cpus, OlderCpu, testing::Values(Cpu::i8086, Cpu::i80286),
                         [](const auto& info) { return cpu_name(info.param); });

}  // namespace
}  // namespace mirald::test
