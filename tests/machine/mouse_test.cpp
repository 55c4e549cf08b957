/*
 * Checks the mouse from both of its sides. A test acts as the host by pressing, releasing and
 * moving on the Mouse object, and as the program by making INT 33h calls, then compares what the
 * two see. Press and release queries clear the count they report, so the order of calls matters,
 * and each case starts with its own MousePc.
 */
#include "machine/mouse.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/machine/service_calls.h"
#include "tests/support/case_name.h"

namespace mirald::test {
namespace {

using test::PrintTo;

// A PC with the mouse driver, or without.
struct MousePc {
  explicit MousePc(bool installed) : calls(ServicesOptions{.mouse = installed}) {}
  ServiceCalls calls;
  // Refers into calls, which must stay declared above it because members are initialised in
  // declaration order. A copied MousePc would still use the mouse of its source.
  Mouse& mouse = calls.services.mouse;
};

Regs call(MousePc& pc, std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
          std::uint16_t dx = 0) {
  return pc.calls.call(0x33, Regs{.ax = ax, .bx = bx, .cx = cx, .dx = dx});
}

struct ReleaseCase {
  const char* actions;  // p press, r release, q query (the count is cleared)
  std::uint16_t count;  // what 06h reports at the end
};

std::string label(const ReleaseCase& c) { return name_of_text(c.actions); }

class MouseReleases : public ::testing::TestWithParam<ReleaseCase> {};

// A release counts only if the button was down, and a repeated press adds nothing: "prr" and "ppr"
// both give 1. In "prqpr" the query clears the first release, so the end reports 1, not 2.
TEST_P(MouseReleases, CountOnlyReleasesOfAHeldButtonSinceTheLastQuery) {
  MousePc pc(true);
  Mouse& mouse = pc.mouse;
  for (char a : std::string(GetParam().actions)) {
    if (a == 'p') mouse.press(Button::right);
    if (a == 'r') mouse.release(Button::right);
    if (a == 'q') call(pc, 0x06, 1);
  }
  const Regs r = call(pc, 0x06, 1);
  EXPECT_EQ(r.bx, GetParam().count);
  // The query just above cleared the count, so the same question now gets 0.
  EXPECT_EQ(call(pc, 0x06, 1).bx, 0);
}

INSTANTIATE_TEST_SUITE_P(Sequences, MouseReleases,
                         ::testing::Values(ReleaseCase{"", 0}, ReleaseCase{"p", 0},
                                           ReleaseCase{"pr", 1}, ReleaseCase{"r", 0},
                                           ReleaseCase{"prr", 1}, ReleaseCase{"ppr", 1},
                                           ReleaseCase{"prpr", 2}, ReleaseCase{"prq", 0},
                                           ReleaseCase{"prqpr", 1}, ReleaseCase{"prprprpr", 4}),
                         label_name);

TEST(Mouse, ButtonsCountApart) {
  MousePc pc(true);
  Mouse& mouse = pc.mouse;
  mouse.press(Button::left);
  mouse.press(Button::middle);
  mouse.release(Button::left);
  // The mask has 1 for left, 2 for right and 4 for middle, unlike the button numbers 0, 1 and 2
  // that the calls take in BX.
  EXPECT_EQ(mouse.buttons(), 4);
  EXPECT_EQ(call(pc, 0x06, 2).bx, 0);
  EXPECT_EQ(call(pc, 0x06, 1).bx, 0);
  const Regs left = call(pc, 0x06, 0);
  EXPECT_EQ(left.bx, 1);
  EXPECT_EQ(left.ax, 4);  // buttons still held
}

TEST(Mouse, ReportsButtonsAndPosition) {
  MousePc pc(true);
  Mouse& mouse = pc.mouse;
  mouse.press(Button::left);
  mouse.press(Button::right);
  mouse.press(Button::middle);
  call(pc, 0x04, 0, 8, 16);
  const Regs r = call(pc, 0x03);
  EXPECT_EQ(r.bx, 7);
  EXPECT_EQ(r.cx, 8);
  EXPECT_EQ(r.dx, 16);
}

TEST(Mouse, PressDataCountsPressesAndWhereTheyHappened) {
  MousePc pc(true);
  Mouse& mouse = pc.mouse;
  call(pc, 0x04, 0, 100, 40);
  mouse.press(Button::middle);
  mouse.release(Button::middle);
  mouse.move_rows(2);
  mouse.press(Button::middle);
  Regs r = call(pc, 0x05, 2);
  EXPECT_EQ(r.bx, 2);
  EXPECT_EQ(r.cx, 100);
  // The last press came after the move: 40 + 2 rows of 8 = 56. The release came before it, so 06h
  // still reports 40 below.
  EXPECT_EQ(r.dx, 56);
  EXPECT_EQ(r.ax, 4);
  EXPECT_EQ(call(pc, 0x05, 2).bx, 0);
  r = call(pc, 0x06, 2);
  EXPECT_EQ(r.bx, 1);
  EXPECT_EQ(r.dx, 40);
}

struct PositionCase {
  std::uint16_t cx, dx;
  int x, y;
};

std::string label(const PositionCase& c) {
  return "To" + std::to_string(c.cx) + "x" + std::to_string(c.dx);
}

class MousePositions : public ::testing::TestWithParam<PositionCase> {};

// Coordinates are taken as signed words before clamping to 0..639 and 0..199: 0xFFFF is -1 and
// becomes 0, while 0x7FFF is 32767 and becomes the far edge.
TEST_P(MousePositions, AreClampedToTheVirtualScreen) {
  MousePc pc(true);
  Mouse& mouse = pc.mouse;
  call(pc, 0x04, 0, GetParam().cx, GetParam().dx);
  EXPECT_EQ(mouse.x(), GetParam().x);
  EXPECT_EQ(mouse.y(), GetParam().y);
}

INSTANTIATE_TEST_SUITE_P(Table, MousePositions,
                         ::testing::Values(PositionCase{8, 16, 8, 16}, PositionCase{0, 0, 0, 0},
                                           PositionCase{639, 199, 639, 199},
                                           PositionCase{640, 200, 639, 199},
                                           PositionCase{0xFFFF, 0xFFF0, 0, 0},
                                           PositionCase{0x7FFF, 0x7FFF, 639, 199}),
                         label_name);

TEST(Mouse, RowMovesAreEightUnitsAndClamped) {
  MousePc pc(true);
  Mouse& mouse = pc.mouse;
  call(pc, 0x04, 0, 8, 16);
  mouse.move_rows(1);
  EXPECT_EQ(mouse.y(), 24);
  mouse.move_rows(-2);
  EXPECT_EQ(mouse.y(), 8);
  // From 8, five rows up would be -32, which stops at 0.
  mouse.move_rows(-5);
  EXPECT_EQ(mouse.y(), 0);
  mouse.move_rows(100);
  EXPECT_EQ(mouse.y(), 199);
}

TEST(Mouse, ResetAnswersThreeButtonsAndClearsTheState) {
  for (std::uint16_t function : {0x00, 0x21}) {
    MousePc pc(true);
    Mouse& mouse = pc.mouse;
    mouse.press(Button::left);
    mouse.release(Button::left);
    mouse.press(Button::right);
    // Moves to the corner so that the position checked below must come from the reset. The
    // released left button and the held right one likewise give it a count and a mask to clear.
    call(pc, 0x04, 0, 0, 0);
    const Regs r = call(pc, function);
    EXPECT_EQ(r.ax, 0xFFFF);
    EXPECT_EQ(r.bx, 3);
    EXPECT_EQ(mouse.buttons(), 0);
    EXPECT_EQ(call(pc, 0x06, 0).bx, 0);
    EXPECT_EQ(mouse.x(), 320);
    // The top of text row 12, 12 * 8, rather than 100, the exact middle of 200 lines.
    EXPECT_EQ(mouse.y(), 96);
  }
}

// AX must keep the function number even for the resets, since a program tells from an unchanged
// AX, instead of FFFFh, that no driver answered.
TEST(Mouse, WithoutADriverNoCallChangesARegister) {
  MousePc pc(false);
  Mouse& mouse = pc.mouse;
  EXPECT_FALSE(mouse.installed());
  for (std::uint16_t function : {0x00, 0x03, 0x04, 0x05, 0x06, 0x21}) {
    const Regs r = call(pc, function, 0x1111, 0x2222, 0x3333);
    EXPECT_EQ(r.ax, function);
    EXPECT_EQ(r.bx, 0x1111);
    EXPECT_EQ(r.cx, 0x2222);
    EXPECT_EQ(r.dx, 0x3333);
  }
}

TEST(Mouse, ShowAndHideChangeNothing) {
  MousePc pc(true);
  for (std::uint16_t function : {0x01, 0x02}) {
    const Regs r = call(pc, function, 1, 2, 3);
    EXPECT_EQ(r.ax, function);
    EXPECT_EQ(r.bx, 1);
  }
}

}  // namespace
}  // namespace mirald::test
