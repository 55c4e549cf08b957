/*
 * Checks what terminal events do to the emulated keyboard and mouse. The fixture owns both
 * together with the InputDelivery between them, and each event goes through deliver, whose answer
 * is compared along with the state left behind. The delivery remembers the row of earlier mouse
 * events, so the events of a case depend on their order. Mouse behaviour is driven by a table;
 * keys, break, quit and a machine without a mouse driver have tests of their own.
 */
#include "terminal/input_delivery.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/support/case_name.h"

namespace mirald::test {

using namespace mirald::terminal;

namespace {

using test::PrintTo;
using Kind = MouseEvent::Kind;

// The column is the same throughout, so that only rows make a difference; the case that moves
// along a row builds its second event by hand. Without a button it serves for motion, the wheel
// and a release that does not say which button went up.
MouseEvent at_row(Kind kind, int row, std::optional<Button> b = std::nullopt) {
  return {kind, b, row, 10};
}

// The release count that the program would read for `b` (INT 33h 06h).
int releases(Mouse& mouse, Button b) {
  return mouse.take_releases(static_cast<std::uint16_t>(b)).count;
}

// `delivered` needs one entry for each event, since the two lists are compared whole. `buttons` is
// a bit mask: 1 is left, 2 is right.
struct MouseCase {
  const char* name;
  std::vector<InputEvent> events;
  std::vector<bool> delivered;  // what deliver() answers for each
  int rows_moved;               // pointer motion, in rows of 8 units
  int buttons;                  // held afterwards
  std::array<int, 3> released;  // left, right, middle
};

// The keyboard and the mouse as the runner holds them, and the delivery
// between the terminal and them.
class InputDeliveryTest : public testing::Test {
 protected:
  explicit InputDeliveryTest(bool mouse_driver = true) : mouse(mouse_driver) {}

  bool deliver(const InputEvent& e) { return delivery.deliver(e, keyboard, mouse); }

  Keyboard keyboard;
  Mouse mouse;
  InputDelivery delivery;
};

class WithoutMouseDriver : public InputDeliveryTest {
 protected:
  WithoutMouseDriver() : InputDeliveryTest(false) {}
};

class MouseDelivery : public InputDeliveryTest, public testing::WithParamInterface<MouseCase> {
 protected:
  // Puts y at 80, the base of the expected positions. The largest move up in the table, three
  // rows, ends at 80 - 24 = 56, still well above zero.
  MouseDelivery() { mouse.set_position(8, 80); }
};

TEST_P(MouseDelivery, ChangesTheDriverState) {
  const auto& p = GetParam();
  std::vector<bool> delivered;
  for (const auto& e : p.events) delivered.push_back(deliver(e));
  EXPECT_EQ(delivered, p.delivered);
  EXPECT_EQ(mouse.y(), 80 + 8 * p.rows_moved);
  EXPECT_EQ(mouse.buttons(), p.buttons);
  // The counts are read after the last event, one button at a time, so a release credited to the
  // wrong button shows up as well.
  EXPECT_EQ(releases(mouse, Button::left), p.released[0]);
  EXPECT_EQ(releases(mouse, Button::right), p.released[1]);
  EXPECT_EQ(releases(mouse, Button::middle), p.released[2]);
  EXPECT_TRUE(keyboard.empty());
}

// Motion is relative to the row of the last mouse event. The first motion has nothing to compare
// with and only sets that row; from row 5 to row 2 is then -3 rows, or 24 units up. A press sets
// the row too without moving the pointer: after a press on row 7, motion to row 8 counts as one
// row. A release without a button lets go of all held ones, so left and middle each count one
// release and right none.
const MouseCase mouse_cases[] = {
    {"press_left", {at_row(Kind::press, 3, Button::left)}, {true}, 0, 1, {0, 0, 0}},
    {"click_right",
     {at_row(Kind::press, 3, Button::right), at_row(Kind::release, 3, Button::right)},
     {true, true},
     0,
     0,
     {0, 1, 0}},
    {"click_middle",
     {at_row(Kind::press, 3, Button::middle), at_row(Kind::release, 3, Button::middle)},
     {true, true},
     0,
     0,
     {0, 0, 1}},
    {"release_of_one_of_two",
     {at_row(Kind::press, 3, Button::left), at_row(Kind::press, 3, Button::right),
      at_row(Kind::release, 3, Button::left)},
     {true, true, true},
     0,
     2,
     {1, 0, 0}},
    {"legacy_release_lets_all_go",
     {at_row(Kind::press, 3, Button::left), at_row(Kind::press, 3, Button::middle),
      at_row(Kind::release, 3)},
     {true, true, true},
     0,
     0,
     {1, 0, 1}},
    {"a_click_elsewhere_does_not_move",
     {at_row(Kind::motion, 3), at_row(Kind::press, 9, Button::left),
      at_row(Kind::release, 9, Button::left)},
     {false, true, true},
     0,
     0,
     {1, 0, 0}},
    {"first_motion_only_sets_the_origin", {at_row(Kind::motion, 5)}, {false}, 0, 0, {0, 0, 0}},
    {"motion_down_a_row",
     {at_row(Kind::motion, 5), at_row(Kind::motion, 6)},
     {false, true},
     1,
     0,
     {0, 0, 0}},
    {"motion_up_three_rows",
     {at_row(Kind::motion, 5), at_row(Kind::motion, 2)},
     {false, true},
     -3,
     0,
     {0, 0, 0}},
    {"motion_along_a_row",
     {at_row(Kind::motion, 5), MouseEvent{Kind::motion, std::nullopt, 5, 40}},
     {false, false},
     0,
     0,
     {0, 0, 0}},
    {"motion_after_a_click_counts_from_the_click",
     {at_row(Kind::press, 7, Button::left), at_row(Kind::motion, 8)},
     {true, true},
     1,
     1,
     {0, 0, 0}},
    {"wheel_down_one_row", {at_row(Kind::wheel_down, 5)}, {true}, 1, 0, {0, 0, 0}},
    // One row up from the rest position stays inside the program's still
    // band; a notch up must leave it, as a notch down does.
    {"wheel_up_two_rows", {at_row(Kind::wheel_up, 5)}, {true}, -2, 0, {0, 0, 0}},
};

INSTANTIATE_TEST_SUITE_P(Events, MouseDelivery, testing::ValuesIn(mouse_cases), case_name);

TEST_F(InputDeliveryTest, KeysGoToTheBiosBuffer) {
  // A key without a character, known by its scan code alone, must keep its place in line with an
  // ordinary one: they come out in the order they went in.
  EXPECT_TRUE(deliver(Key{0, 0x51}));
  EXPECT_TRUE(deliver(Key{'q', 0x10}));
  ASSERT_EQ(keyboard.size(), 2u);
  EXPECT_EQ(keyboard.pop(), (Key{0, 0x51}));
  EXPECT_EQ(keyboard.pop(), (Key{'q', 0x10}));
}

TEST_F(InputDeliveryTest, BreakRaisesTheBreakFlag) {
  EXPECT_TRUE(deliver(BreakEvent{}));
  // The break is read through its own call and not popped as a key.
  EXPECT_TRUE(keyboard.take_break());
}

TEST_F(InputDeliveryTest, QuitIsNotTheProgramsBusiness) {
  // The false answer tells the caller that the event was not passed on, and no key may be left in
  // its place.
  EXPECT_FALSE(deliver(QuitEvent{}));
  EXPECT_TRUE(keyboard.empty());
}

// The first motion would be refused with a driver as well, as it only sets the row. The press and
// the wheel are the telling ones: the table above expects true for both.
TEST_F(WithoutMouseDriver, TheMouseChangesNothing) {
  const int y = mouse.y();
  EXPECT_FALSE(deliver(at_row(Kind::motion, 1)));
  EXPECT_FALSE(deliver(at_row(Kind::press, 2, Button::left)));
  EXPECT_FALSE(deliver(at_row(Kind::wheel_down, 2)));
  EXPECT_EQ(mouse.buttons(), 0);
  EXPECT_EQ(mouse.y(), y);
}

}  // namespace
}  // namespace mirald::test
