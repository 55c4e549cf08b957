// The CPU engines as the emulated PC and the differential fuzzing use them:
// an instruction budget stops a run with IP on the next instruction, and an
// INT instruction reaches the interrupt hook with IP past it, whatever its
// vector, on each engine.
#include "machine/cpu_engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "machine/video.h"

namespace mirald::test {
namespace {

constexpr std::size_t memory_size = 0x110000;

struct Engine {
  std::unique_ptr<CpuEngine> cpu;
  std::vector<std::uint32_t> interrupts;
};

void on_interrupt(void* engine, std::uint32_t intno) {
  auto* e = static_cast<Engine*>(engine);
  e->interrupts.push_back(intno);
  e->cpu->stop();
}

void on_block(void*, std::uint64_t) {}

class CpuEngineTest : public ::testing::TestWithParam<EngineKind> {
 protected:
  void SetUp() override {
    if (GetParam() == EngineKind::interpreter && !interpreter_available())
      GTEST_SKIP() << "this build has no interpreter";
    engine_.cpu = open_cpu_engine(GetParam(), memory_size, Video::window_begin, Video::window_end,
                                  CpuHooks{&engine_, &on_interrupt, &on_block});
  }

  CpuEngine& cpu() { return *engine_.cpu; }
  const std::vector<std::uint32_t>& interrupts() const { return engine_.interrupts; }

  // `code` at cs:ip, every segment register at cs, SP at FFFEh.
  void start(std::uint16_t cs, std::uint16_t ip, const std::vector<std::uint8_t>& code) {
    std::memcpy(cpu().memory() + std::uint32_t{cs} * 16 + ip, code.data(), code.size());
    for (CpuRegister r : {CpuRegister::cs, CpuRegister::ds, CpuRegister::es, CpuRegister::ss,
                          CpuRegister::fs, CpuRegister::gs})
      cpu().set_reg(r, cs);
    cpu().set_reg(CpuRegister::eip, ip);
    cpu().set_reg(CpuRegister::esp, 0xFFFE);
    cpu().sync();
  }

 private:
  Engine engine_;
};

std::string engine_name(const ::testing::TestParamInfo<EngineKind>& info) {
  return info.param == EngineKind::unicorn ? "Unicorn" : "Interpreter";
}

struct BudgetCase {
  const char* name;
  std::uint16_t cs, ip;
  std::vector<std::uint8_t> code;
  std::uint64_t budget;
  std::uint16_t cs_after, ip_after;
};

class CpuEngineBudget : public CpuEngineTest {};

const BudgetCase budget_cases[] = {
    {"NopsInTheProgramSegment", 0x1000, 0x100, {0x90, 0x90, 0x90, 0x90}, 3, 0x1000, 0x103},
    // IP above the code segment's base: not to be taken for a linear address.
    {"NopsAboveTheSegmentBase", 0x0002, 0xFF00, {0x90, 0x90, 0x90}, 2, 0x0002, 0xFF02},
    {"AFarJump", 0x1000, 0x100, {0xEA, 0x00, 0xFF, 0x02, 0x00, 0x90}, 1, 0x0002, 0xFF00},
};

TEST_P(CpuEngineBudget, StopsWithIpOnTheNextInstruction) {
  for (const BudgetCase& c : budget_cases) {
    start(c.cs, c.ip, c.code);
    EXPECT_EQ(cpu().run(c.budget), CpuEnd::stopped) << c.name;
    EXPECT_EQ(cpu().reg(CpuRegister::cs), c.cs_after) << c.name;
    EXPECT_EQ(cpu().reg(CpuRegister::eip), c.ip_after) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, CpuEngineBudget,
                         ::testing::Values(EngineKind::unicorn, EngineKind::interpreter),
                         engine_name);

struct InterruptCase {
  const char* name;
  std::vector<std::uint8_t> code;
  std::uint32_t intno;
  std::uint16_t ip_after;
};

class CpuEngineInterrupts : public CpuEngineTest {};

// An INT with the vector of a CPU exception is an INT all the same: on a
// 386 it calls its vector, with IP past it.
const InterruptCase interrupt_cases[] = {
    {"Int21", {0xCD, 0x21}, 0x21, 0x102},
    {"Int6", {0xCD, 0x06}, 6, 0x102},
    {"Int6AfterASegmentPrefix", {0x2E, 0xCD, 0x06}, 6, 0x103},
    {"Int6AfterTwoInstructions", {0x90, 0x40, 0xCD, 0x06}, 6, 0x104},
};

TEST_P(CpuEngineInterrupts, ReachTheHookWithIpPastTheInt) {
  for (const InterruptCase& c : interrupt_cases) {
    start(0x1000, 0x100, c.code);
    const std::size_t before = interrupts().size();
    EXPECT_EQ(cpu().run(), CpuEnd::stopped) << c.name;
    ASSERT_EQ(interrupts().size(), before + 1) << c.name;
    EXPECT_EQ(interrupts().back(), c.intno) << c.name;
    EXPECT_EQ(cpu().reg(CpuRegister::eip), c.ip_after) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, CpuEngineInterrupts,
                         ::testing::Values(EngineKind::unicorn, EngineKind::interpreter),
                         engine_name);

}  // namespace
}  // namespace mirald::test
