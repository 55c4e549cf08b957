// The emulated PC's mouse driver beside DOSBox's, through a stand-in
// program that shows what the driver answers: button bits, release counts
// and the pointer after a move up of one row from the rest position agree.
// Where the two differ (what a reset clears and where it leaves the
// pointer, y off the cell after a small move), DOSBox is the one that
// departs from real drivers: docs/mouse.md says how, and no case compares
// those answers.
#include <gtest/gtest.h>

#include <span>

#include "cli/script.h"
#include "cli/shot.h"
#include "machine/pc.h"
#include "tests/dos/copy_scenario.h"
#include "tests/dos/tools_under_test.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {
namespace {

constexpr const char* show_name = "SHOWMICE.COM";

struct DriverCase {
  std::string name;
  std::vector<std::string> script;
};

void PrintTo(const DriverCase& c, std::ostream* out) { *out << c.name; }

// The stand-in is no copy, which `mirald shot` refuses: it runs on the
// emulated PC here, under the script as shot gives it.
EndState on_the_emulated_pc(const std::string& image, const std::vector<std::string>& script) {
  TempDir dir;
  PcOptions options;
  options.dir = dir.path();
  Pc pc(std::span(reinterpret_cast<const std::uint8_t*>(image.data()), image.size()), options);
  std::vector<cli::Token> tokens;
  for (const auto& word : script) tokens.push_back(cli::parse_token(word));
  const auto result = cli::run_script(pc, tokens);
  EndState state;
  state.screen = pc.video().screen();
  state.cursor = pc.video().cursor();
  state.mode = pc.video().mode();
  state.ended = result.outcome == cli::ShotResult::Outcome::ended;
  state.files = read_drive(dir.path().string());
  return state;
}

class MouseDrivers : public ::testing::TestWithParam<DriverCase> {
 protected:
  void SetUp() override {
    if (auto missing = copy_tools_missing()) GTEST_SKIP() << *missing;
    if (auto missing = x_tools_missing()) GTEST_SKIP() << *missing;
  }
};

TEST_P(MouseDrivers, AnswerAlike) {
  const std::string image = mouse_show_image();
  const DosRun run{{{show_name, image}}, show_name, GetParam().script, false, true};
  const EndState dosbox = run_in_dosbox(run, tools_under_test().helpers);
  EndState emulated = on_the_emulated_pc(image, GetParam().script);
  emulated.files[show_name] = image;
  EXPECT_EQ(compare_end_states(dosbox, emulated), "");
}

INSTANTIATE_TEST_SUITE_P(
    Mouse, MouseDrivers,
    ::testing::Values(
        DriverCase{"ButtonBits", {"press:left", "press:right", "release:left", "press:middle"}},
        DriverCase{"AllButtonsHeld", {"press:middle", "press:left", "press:right"}},
        DriverCase{"ReleaseCounts",
                   {"click:left", "click:left", "click:right", "press:middle", "release:middle",
                    "click:left", "c"}},
        DriverCase{"CountsClearedByTheQuery", {"click:right", "c", "click:left", "c"}},
        DriverCase{"MoveUpARow", {"move:-1"}}, DriverCase{"SetAfterMoves", {"move:-2", "s"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace mirald::test
