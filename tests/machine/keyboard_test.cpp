/*
 * Checks the keyboard buffer by itself, then the DOS console calls that read from it. The later
 * tests push keys into the keyboard inside a ServiceCalls object and make INT 21h calls, each
 * giving an answer (done, wait or end) and a value in AL. A fresh object for each run keeps
 * leftover keys out of the next.
 */
#include "machine/keyboard.h"

#include <gtest/gtest.h>

#include "tests/machine/service_calls.h"
#include "tests/support/case_name.h"

namespace mirald::test {
namespace {

using test::PrintTo;

constexpr Key ctrl_c{0x03, 0x2E};
constexpr Key a{'a', 0x1E};
constexpr Key down{0, 0x50};

// A hundred keys is far more than the 15 that a PC's own BIOS buffer holds, and none may be
// dropped. The peek must leave its key, or the pops would start at 1.
TEST(Keyboard, KeepsEveryKeyInOrder) {
  Keyboard keyboard;
  for (int i = 0; i < 100; ++i) keyboard.push({static_cast<std::uint8_t>(i), 0});
  EXPECT_EQ(keyboard.size(), 100u);
  EXPECT_EQ(keyboard.peek().ch, 0);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(keyboard.pop().ch, i);
  EXPECT_TRUE(keyboard.empty());
}

TEST(Keyboard, BreakPutsAZeroKeystrokeInTheBuffer) {
  Keyboard keyboard;
  keyboard.push_break();
  EXPECT_EQ(keyboard.size(), 1u);
  EXPECT_EQ(keyboard.peek(), Key{});
}

struct BreakCase {
  const char* name;
  std::vector<Key> keys;
  bool ctrl_break;
  bool taken;
  std::size_t left;  // keys left in the buffer afterwards
};

class KeyboardBreaks : public ::testing::TestWithParam<BreakCase> {};

// A typed Ctrl-C counts only at the head of the buffer and takes just itself away: {ctrl_c, a}
// leaves one key, {a, ctrl_c} leaves both. Ctrl-Break counts even behind other keys, and those go
// with it.
TEST_P(KeyboardBreaks, TakeBreakConsumesWhatItFound) {
  Keyboard keyboard;
  for (Key k : GetParam().keys) keyboard.push(k);
  if (GetParam().ctrl_break) keyboard.push_break();
  EXPECT_EQ(keyboard.take_break(), GetParam().taken);
  EXPECT_EQ(keyboard.size(), GetParam().left);
}

INSTANTIATE_TEST_SUITE_P(Table, KeyboardBreaks,
                         ::testing::Values(BreakCase{"Empty", {}, false, false, 0},
                                           BreakCase{"PlainKey", {a}, false, false, 1},
                                           BreakCase{"CtrlCFirst", {ctrl_c, a}, false, true, 1},
                                           BreakCase{"CtrlCBehind", {a, ctrl_c}, false, false, 2},
                                           BreakCase{
                                               "BreakFlushesTypeAhead", {a, down}, true, true, 0},
                                           BreakCase{"BreakAlone", {}, true, true, 0}),
                         [](const auto& info) { return info.param.name; });

// One DOS standard-input call: 08h reads, 0Bh asks whether a character waits.
Answer console_call(ServiceCalls& pc, std::uint8_t function, std::uint8_t& al) {
  // AL goes in as the caller left it: function 0Bh with 55h makes AX 0B55h.
  const Regs regs = pc.call(0x21, Regs{.ax = static_cast<std::uint16_t>(function << 8 | al)});
  EXPECT_EQ(high(regs.ax), function);
  al = low(regs.ax);
  return pc.answer;
}

Answer status(ServiceCalls& pc, std::uint8_t& al) { return console_call(pc, 0x0B, al); }
Answer read(ServiceCalls& pc, std::uint8_t& al) { return console_call(pc, 0x08, al); }

TEST(DosConsole, StatusSaysWhetherACharacterWaits) {
  ServiceCalls pc;
  Keyboard& keyboard = pc.services.keyboard;
  // Neither of the two status values, so a call that left AL alone would fail.
  std::uint8_t al = 0x55;
  EXPECT_EQ(status(pc, al), Answer::done);
  EXPECT_EQ(al, 0);
  keyboard.push(a);
  EXPECT_EQ(status(pc, al), Answer::done);
  EXPECT_EQ(al, 0xFF);
  EXPECT_EQ(keyboard.size(), 1u);
}

TEST(DosConsole, ReadSplitsAnExtendedKeyAndCountsItsSecondHalfAsWaiting) {
  ServiceCalls pc;
  Keyboard& keyboard = pc.services.keyboard;
  keyboard.push(down);
  keyboard.push(a);
  std::uint8_t al = 0xFF;
  ASSERT_EQ(read(pc, al), Answer::done);
  EXPECT_EQ(al, 0);
  // Removes the plain key, so the FFh below can only mean the second half, 50h, still owed to the
  // program.
  keyboard.pop();
  ASSERT_EQ(status(pc, al), Answer::done);
  EXPECT_EQ(al, 0xFF);
  ASSERT_EQ(read(pc, al), Answer::done);
  EXPECT_EQ(al, 0x50);
  EXPECT_EQ(read(pc, al), Answer::wait);
}

TEST(DosConsole, BreaksEndBothCalls) {
  for (bool is_status : {false, true}) {
    ServiceCalls pc;
    Keyboard& keyboard = pc.services.keyboard;
    keyboard.push(ctrl_c);
    std::uint8_t al = 0;
    EXPECT_EQ(is_status ? status(pc, al) : read(pc, al), Answer::end);
    EXPECT_TRUE(keyboard.empty());
  }
}

}  // namespace
}  // namespace mirald::test
