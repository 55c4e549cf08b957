// The mouse on a real copy: release counts, the button chords, the band in
// which vertical motion does nothing, which commands recentre the pointer,
// the mouse ahead of a waiting key, and a PC with no mouse driver.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "machine/bios_keys.h"
#include "maker/program_image.h"
#include "program/core/image_layout.h"
#include "tests/program/copy_run.h"
#include "tests/support/case_name.h"

namespace mirald::test {
namespace {

using test::PrintTo;

const std::string text = numbered_lines(123);
constexpr const char* middle = "PgDn PgDn";  // line 45 at `top`
constexpr int middle_line = 45;
constexpr int rest_y = 16;

void set_pointer_y(Pc& pc, int y) { pc.mouse().set_position(8, y); }

void click(Pc& pc, Button b) {
  pc.mouse().press(b);
  pc.mouse().release(b);
}

// Where line `line` starts in memory.
std::uint16_t line_position(CopyRun& run, int line) {
  auto memory = run.pc().segment_memory();
  auto p = static_cast<std::uint16_t>(maker::program_image.size() + image::load_offset);
  for (int k = 1; k < line; ++k)
    while (memory[p++] != '\n') {
    }
  return p;
}

void set_top(CopyRun& run, std::uint16_t position) {
  run.pc().segment_memory()[image::load_offset + image::top] = position & 0xFF;
  run.pc().segment_memory()[image::load_offset + image::top + 1] = position >> 8;
}

bool help_window_shown(const CopyRun& run) { return run.ch(2, 20) == 0xC9; }

// A run waits after the idle poll has recentred the pointer, just before
// the next poll's first look at the mouse: `act` plays the user there, and
// that poll sees what it did.
void between_polls(CopyRun& run, const std::function<void(Pc&)>& act) {
  ASSERT_EQ(run.pc().mouse().y(), rest_y);
  act(run.pc());
  run.more("");
}

TEST(Releases, LeftThenRightInOnePollPageUpNowAndDownAtTheNextPoll) {
  CopyRun run(text, "Down Down Down Down Down Down Down Down Down");
  ASSERT_EQ(run.top_line(), 10);
  click(run.pc(), Button::left);
  click(run.pc(), Button::right);
  // The first step taken is up: the left release is looked at first.
  for (int slices = 0; run.top_line() == 10; ++slices) {
    ASSERT_LT(slices, 100'000);
    ASSERT_EQ(run.pc().run(2), Stop::slice);
  }
  EXPECT_EQ(run.top_line(), 9);
  // Page up stops at line 1, and the right release, still counted, pages
  // down from there at the next poll.
  run.more("");
  EXPECT_EQ(run.top_line(), 23);
}

struct Repeated {
  const char* name;
  Button button;
  int clicks;
  int line_after_one_more;  // a single click once the count was cleared
};

class RepeatedReleases : public testing::TestWithParam<Repeated> {};

TEST_P(RepeatedReleases, GiveNoCommandAndClearTheCount) {
  const auto& c = GetParam();
  CopyRun run(text, middle);
  for (int i = 0; i < c.clicks; ++i) click(run.pc(), c.button);
  run.more("");
  EXPECT_EQ(run.top_line(), middle_line);
  run.more("");
  EXPECT_EQ(run.top_line(), middle_line);
  click(run.pc(), c.button);
  run.more("");
  EXPECT_EQ(run.top_line(), c.line_after_one_more);
}

INSTANTIATE_TEST_SUITE_P(Buttons, RepeatedReleases,
                         testing::Values(Repeated{"left_twice", Button::left, 2, 23},
                                         Repeated{"left_three_times", Button::left, 3, 23},
                                         Repeated{"right_twice", Button::right, 2, 67},
                                         Repeated{"right_five_times", Button::right, 5, 67}),
                         case_name);

TEST(Chords, LeftAndRightEndTheProgramBeforeEitherIsReleased) {
  CopyRun run(text, std::string(middle) + " press:left press:right");
  ASSERT_TRUE(run.ended());
  EXPECT_EQ(run.top_line(), middle_line);
  EXPECT_EQ(trimmed(run.row(1)), "");
  EXPECT_EQ(run.cursor(), (Cursor{0, 0}));
}

TEST(Chords, APendingSingleReleaseActsBeforeTheExit) {
  CopyRun run(text, middle);
  click(run.pc(), Button::left);
  run.pc().mouse().press(Button::left);
  run.pc().mouse().press(Button::right);
  run.more("");
  ASSERT_TRUE(run.ended());
  EXPECT_EQ(run.top_line(), 23);
}

struct HeldCase {
  const char* name;
  int buttons;  // bit 0 left, bit 1 right, bit 2 middle
  int y;
  int line;
};

class HeldWithoutCommand : public testing::TestWithParam<HeldCase> {};

// One button held, or all three: no command from the state, and the
// vertical test still follows.
TEST_P(HeldWithoutCommand, LeavesItToTheVerticalTest) {
  const auto& c = GetParam();
  CopyRun run(text, middle);
  between_polls(run, [&](Pc& pc) {
    for (Button b : {Button::left, Button::right, Button::middle})
      if (c.buttons & 1 << static_cast<int>(b)) pc.mouse().press(b);
    set_pointer_y(pc, c.y);
  });
  ASSERT_FALSE(run.ended());
  EXPECT_FALSE(help_window_shown(run));
  EXPECT_EQ(run.top_line(), c.line);
}

INSTANTIATE_TEST_SUITE_P(States, HeldWithoutCommand,
                         testing::Values(HeldCase{"left", 1, 12, 45}, HeldCase{"right", 2, 12, 45},
                                         HeldCase{"all_three", 7, 12, 45},
                                         HeldCase{"all_three_above_band", 7, 0, 44},
                                         HeldCase{"left_below_band", 1, 24, 46},
                                         HeldCase{"right_above_band", 2, 0, 44}),
                         case_name);

struct ChordCase {
  const char* name;
  Button side;
  int line;  // where the chord puts `top`, and where the page step keeps it
};

class MiddleChords : public testing::TestWithParam<ChordCase> {};

TEST_P(MiddleChords, ActOnEveryPollAndComeApartOneButtonAtATime) {
  const auto& c = GetParam();
  const std::string side = c.side == Button::left ? "left" : "right";
  CopyRun run(text, std::string(middle) + " press:" + side + " press:middle");
  EXPECT_EQ(run.top_line(), c.line);
  // Moved away while the chord is held, the view comes back at once.
  set_top(run, line_position(run, 50));
  ASSERT_EQ(run.top_line(), 50);
  run.more("");
  EXPECT_EQ(run.top_line(), c.line);
  EXPECT_FALSE(help_window_shown(run));
  // Side button up first: its one release pages, which keeps `top` where
  // the chord put it; the middle button, still held, then opens the help.
  run.more("release:" + side);
  EXPECT_EQ(run.top_line(), c.line);
  EXPECT_TRUE(help_window_shown(run));
  run.more("release:middle");
  EXPECT_FALSE(help_window_shown(run));
  EXPECT_EQ(trimmed(run.row(1)), "line " + std::to_string(c.line));
}

INSTANTIATE_TEST_SUITE_P(Chords, MiddleChords,
                         testing::Values(ChordCase{"left_middle_first_line", Button::left, 1},
                                         ChordCase{"right_middle_last_page", Button::right, 101}),
                         case_name);

TEST(Chords, MiddleAloneOpensTheHelpAndItsReleaseClosesIt) {
  CopyRun run(text, std::string(middle) + " press:middle");
  EXPECT_TRUE(help_window_shown(run));
  run.more("release:middle");
  EXPECT_FALSE(help_window_shown(run));
  EXPECT_EQ(run.top_line(), middle_line);
}

struct BandCase {
  int y;
  int line;
  bool steps;  // a line step, which recentres the pointer itself
};

std::string label(const BandCase& c) { return "y_" + std::to_string(c.y); }

// The pointer sets between two waits: the idle poll's, and a line step's.
std::uint64_t sets_until_next_wait(CopyRun& run, const std::function<void(Pc&)>& act) {
  std::uint64_t before = 0;
  between_polls(run, [&](Pc& pc) {
    act(pc);
    before = pc.mouse().position_sets();
  });
  return run.pc().mouse().position_sets() - before;
}

class Band : public testing::TestWithParam<BandCase> {};

TEST_P(Band, StepsOneLineOnlyOutsideEightToSixteen) {
  const auto& c = GetParam();
  CopyRun run(text, middle);
  const auto sets = sets_until_next_wait(run, [&](Pc& pc) { set_pointer_y(pc, c.y); });
  EXPECT_EQ(run.top_line(), c.line);
  EXPECT_EQ(sets, c.steps ? 2u : 1u);
  EXPECT_EQ(run.pc().mouse().y(), rest_y);
}

// From the rest at 16 a row down leaves the band, a row up (to 8) does not.
INSTANTIATE_TEST_SUITE_P(Positions, Band,
                         testing::Values(BandCase{0, 44, true}, BandCase{7, 44, true},
                                         BandCase{8, 45, false}, BandCase{12, 45, false},
                                         BandCase{16, 45, false}, BandCase{17, 46, true},
                                         BandCase{24, 46, true}, BandCase{199, 46, true}),
                         label_name);

TEST(Band, MotionAtTheBoundsLeavesTopInPlace) {
  CopyRun run(text, "");
  between_polls(run, [](Pc& pc) { set_pointer_y(pc, 0); });
  EXPECT_EQ(run.top_line(), 1);
  run.more("End");
  between_polls(run, [](Pc& pc) { set_pointer_y(pc, 100); });
  EXPECT_EQ(run.top_line(), 101);
}

struct ScriptedMove {
  const char* script;
  int line;
};

std::string label(const ScriptedMove& m) { return name_of_text(m.script); }

class ScriptedMotion : public testing::TestWithParam<ScriptedMove> {};

TEST_P(ScriptedMotion, StepsOneLinePerMoveOutOfTheBand) {
  CopyRun run(text, GetParam().script);
  EXPECT_EQ(run.top_line(), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptedMotion,
                         testing::Values(ScriptedMove{"move:1", 2}, ScriptedMove{"move:5", 2},
                                         ScriptedMove{"move:1 move:1", 3},
                                         ScriptedMove{"PgDn move:-1", 23},
                                         ScriptedMove{"PgDn move:-2", 22},
                                         ScriptedMove{"move:-3", 1}),
                         label_name);

struct RecentreCase {
  const char* name;
  std::function<void(Pc&)> act;
  bool recentres;
};

class Recentring : public testing::TestWithParam<RecentreCase> {};

// With the pointer inside the band but off its rest, only the one-line
// steps put it back themselves; every other command leaves it to the next
// idle poll.
TEST_P(Recentring, FollowsOnlyTheLineSteps) {
  const auto& c = GetParam();
  CopyRun run(text, middle);
  const auto sets = sets_until_next_wait(run, [&](Pc& pc) {
    set_pointer_y(pc, 12);
    c.act(pc);
  });
  ASSERT_FALSE(run.ended());
  EXPECT_EQ(sets, c.recentres ? 2u : 1u);
}

std::function<void(Pc&)> key(const char* name) {
  return [name](Pc& pc) { pc.keyboard().push(*key_named(name)); };
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Recentring,
    testing::Values(RecentreCase{"Up", key("Up"), true}, RecentreCase{"Down", key("Down"), true},
                    RecentreCase{"P", key("P"), true}, RecentreCase{"p", key("p"), true},
                    RecentreCase{"N", key("N"), true}, RecentreCase{"n", key("n"), true},
                    RecentreCase{"Enter", key("Enter"), false},
                    RecentreCase{"Space", key("Space"), false}, RecentreCase{"D", key("D"), false},
                    RecentreCase{"PgUp", key("PgUp"), false},
                    RecentreCase{"PgDn", key("PgDn"), false},
                    RecentreCase{"Home", key("Home"), false},
                    RecentreCase{"End", key("End"), false}, RecentreCase{"F9", key("F9"), false},
                    RecentreCase{"left_click", [](Pc& pc) { click(pc, Button::left); }, false},
                    RecentreCase{"right_click", [](Pc& pc) { click(pc, Button::right); }, false}),
    [](const auto& info) {
      std::string name = info.param.name;
      if (name.size() == 1) name = (name[0] >= 'a' ? "lower_" : "upper_") + name;
      return name;
    });

TEST(MouseAndKeys, AMouseCommandRunsBeforeAWaitingKey) {
  CopyRun run(text, middle);
  click(run.pc(), Button::right);
  run.pc().keyboard().push(*key_named("Home"));
  run.more("");
  // Page down first (to 67), then Home from the buffer at the next poll.
  EXPECT_EQ(run.top_line(), 1);
  EXPECT_TRUE(run.pc().keyboard().empty());
}

RunSetup no_driver() {
  RunSetup setup;
  setup.pc.mouse = false;
  return setup;
}

TEST(NoDriver, ButtonsAndMotionDoNothingAndThePointerIsNeverSet) {
  CopyRun run(text, "", no_driver());
  EXPECT_EQ(run.byte(image::mouse_present), 0);
  const int x = run.pc().mouse().x(), y = run.pc().mouse().y();
  run.more("click:left click:right press:middle");
  EXPECT_EQ(run.top_line(), 1);
  EXPECT_FALSE(help_window_shown(run));
  run.more("press:left press:right");
  EXPECT_FALSE(run.ended());
  EXPECT_EQ(run.pc().mouse().x(), x);
  EXPECT_EQ(run.pc().mouse().y(), y);
}

TEST(NoDriver, TheKeyboardAloneDrivesTheProgram) {
  CopyRun run(text, "PgDn Down Up Up", no_driver());
  EXPECT_EQ(run.top_line(), 22);
  run.more("F1");
  EXPECT_TRUE(help_window_shown(run));
  run.more("Esc");  // closes the window
  EXPECT_FALSE(help_window_shown(run));
  run.more("Esc");
  EXPECT_TRUE(run.ended());
}

}  // namespace
}  // namespace mirald::test
