// The mouse in real DOS: each scenario drives a copy with real pointer
// events under DOSBox (on an X server of its own) and with the same script
// under `mirald shot`; both must leave the same screen, cursor and files.
//
// A click under shot is a press and a release at one wait, while under
// DOSBox the program polls many times between them: with the middle
// button the two differ (the help opens under DOSBox), so scenarios press
// and release it as two tokens. A plain move may be lost under DOSBox when
// it falls between a poll's look at the pointer and the recentring that
// follows (the same happens on a real PC), so moves that must step are made
// while the help window waits, which does not recentre: middle press, move,
// middle release. Moves that must not step are sent plainly. No scenario
// ends on a chord of two buttons held: the copy acts on it at every poll
// without a look at the keyboard, where the stop key waits.
#include <gtest/gtest.h>

#include <optional>

#include "tests/dos/copy_scenario.h"
#include "tests/dos/scenario_texts.h"
#include "tests/dos/tools_under_test.h"

namespace mirald::test {
namespace {

// What real DOS must show, checked on the DOSBox side as well, so that
// agreement on a wrong picture does not pass.
struct Shown {
  std::string top_line;  // the start of text row 1
  bool help = false;
};

struct MouseScenario {
  std::string name;
  std::vector<std::string> script;
  std::optional<Shown> shown = {};
  bool mono = false;
  std::vector<std::string> make_options = {};
};

void PrintTo(const MouseScenario& s, std::ostream* out) { *out << s.name; }

Scenario copy_scenario(const MouseScenario& s) {
  return {s.name, long_text, s.make_options, s.script, s.mono, {}, true};
}

// Row `row` of the screen as text, without trailing blanks.
std::string row_text(const EndState& s, int row) {
  std::string out;
  for (int column = 0; column < 80; ++column)
    out += static_cast<char>(s.screen[static_cast<std::size_t>((row * 80 + column) * 2)]);
  return out.substr(0, out.find_last_not_of(' ') + 1);
}

const Shown page_two{"Ligne 23 "};
const Shown first_page{"Ligne 1 "};

std::vector<MouseScenario> scenarios() {
  return {
      {"RightClick", {"click:right"}, page_two},
      {"LeftClickAtTheTop", {"click:left"}, first_page},
      {"RightRightLeft", {"click:right", "click:right", "click:left"}, page_two},
      {"ClicksInSequence", {"click:right", "click:left", "click:right", "click:right"}},
      {"HelpOpenWhileMiddleHeld", {"click:right", "press:middle"}, Shown{"Ligne 23 ", true}},
      {"HelpClosedByMiddleRelease", {"click:right", "press:middle", "release:middle"}, page_two},
      {"HelpClosedByAKeyOpensAgain", {"press:middle", "Enter"}, Shown{"Ligne 1 ", true}},
      // Left and right clicks while the help waits count for the next poll.
      {"RightClickDuringHelp", {"press:middle", "click:right", "release:middle"}, page_two},
      {"TwoReleasesCancel",
       {"press:middle", "click:right", "click:right", "release:middle"},
       first_page},
      {"LeftMiddleChordLeftFirst",
       {"click:right", "click:right", "press:left", "press:middle", "release:left",
        "release:middle"},
       first_page},
      {"LeftMiddleChordMiddleFirst",
       {"click:right", "press:left", "press:middle", "release:middle", "release:left"}},
      {"RightMiddleChordRightFirst",
       {"press:right", "press:middle", "release:right", "release:middle"},
       Shown{"Ligne 78 "}},
      {"RightMiddleChordMiddleFirst",
       {"press:right", "press:middle", "release:middle", "release:right", "click:left"}},
      {"LeftRightExit", {"click:right", "press:left", "press:right"}},
      {"PendingMiddleReleaseClosesTheNextHelp",
       {"press:left", "press:middle", "release:middle", "release:left", "F1"},
       first_page},
      {"MoveUpInTheBand", {"click:right", "move:-1", "move:-1"}, page_two},
      {"StepDown", {"press:middle", "move:1", "release:middle"}, Shown{"Ligne 2 "}},
      {"StepDownTwice",
       {"press:middle", "move:1", "release:middle", "press:middle", "move:3", "release:middle"},
       Shown{"Ligne 3 "}},
      {"StepUp", {"click:right", "press:middle", "move:-2", "release:middle"}, Shown{"Ligne 22 "}},
      {"NoStepWithinTheBand",
       {"click:right", "press:middle", "move:-1", "release:middle"},
       page_two},
      {"StoredWithoutTheMouse",
       {"click:right", "press:middle", "release:middle", "PgDn", "press:left", "press:right"},
       page_two,
       false,
       {"--no-mouse"}},
      {"MonoRightClick", {"click:right"}, page_two, true},
      {"MonoHelpOpenWhileMiddleHeld", {"press:middle"}, Shown{"Ligne 1 ", true}, true},
      {"MonoLeftMiddleChord",
       {"click:right", "press:left", "press:middle", "release:left", "release:middle"},
       first_page,
       true},
      {"MonoStepUpAndDown",
       {"click:right", "press:middle", "move:-2", "release:middle", "press:middle", "move:2",
        "release:middle", "press:middle", "move:2", "release:middle"},
       Shown{"Ligne 24 "},
       true},
      {"MonoLeftRightExit", {"press:right", "press:left"}, {}, true},
  };
}

class MouseScenarios : public ::testing::TestWithParam<MouseScenario> {
 protected:
  void SetUp() override {
    if (auto missing = copy_tools_missing()) GTEST_SKIP() << *missing;
    if (auto missing = x_tools_missing()) GTEST_SKIP() << *missing;
  }
};

TEST_P(MouseScenarios, DosboxAndTheEmulatedPcAgree) {
  const auto& s = GetParam();
  const Outcome outcome = run_scenario(copy_scenario(s), tools_under_test());
  EXPECT_EQ(outcome.differences, "");
  if (s.shown) {
    EXPECT_EQ(row_text(outcome.dosbox, 1).substr(0, s.shown->top_line.size()), s.shown->top_line);
    EXPECT_EQ(row_text(outcome.dosbox, 2).find("AIDE") != std::string::npos, s.shown->help);
  }
}

INSTANTIATE_TEST_SUITE_P(Mouse, MouseScenarios, ::testing::ValuesIn(scenarios()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace mirald::test
