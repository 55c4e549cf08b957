/*
 * Tests run_script and deliver on tiny machine-code programs in place of a real copy. run_script
 * lets the PC run until the program waits for input, calls an optional callback, hands over the
 * next token and goes on, until the script is used up, the program ends or crashes, or a limit on
 * blocks or time is reached. The tests then compare the result with the screen, the printer output
 * and the state of the PC. The mouse and keyboard tests call deliver directly, without running the
 * program.
 */
#include "cli/shot.h"

#include <gtest/gtest.h>

#include <vector>

#include "cli/snapshot.h"
#include "machine/pc.h"
#include "tests/support/case_name.h"

namespace mirald::test {

using namespace mirald::cli;

namespace {

using test::PrintTo;

// Polls DOS for a key, reads it through the BIOS, ends on 'q', and writes
// every other character to the next cell of the colour screen.
const std::vector<std::uint8_t> echo_keys = {
    0x31, 0xff, 0xbb, 0x00, 0xb8, 0x8e, 0xc3, 0xb4, 0x0b, 0xcd, 0x21, 0x08, 0xc0, 0x74, 0xf8, 0xb4,
    0x00, 0xcd, 0x16, 0x3c, 0x71, 0x74, 0x07, 0x26, 0x88, 0x05, 0x47, 0x47, 0xeb, 0xe9, 0xcd, 0x20};

// The same loop, sending each character but 'q' to the printer.
const std::vector<std::uint8_t> print_keys = {0xb4, 0x0b, 0xcd, 0x21, 0x08, 0xc0, 0x74, 0xf8, 0xb4,
                                              0x00, 0xcd, 0x16, 0x3c, 0x71, 0x74, 0x08, 0x31, 0xd2,
                                              0xb4, 0x00, 0xcd, 0x17, 0xeb, 0xe8, 0xcd, 0x20};

// The screen has two bytes for each cell with the character first, hence the step of 2. n is not
// checked against the size of the screen.
std::string first_cells(Pc& pc, int n) {
  Video::Screen screen = pc.video().screen();
  std::string out;
  for (int i = 0; i < n; ++i) out += static_cast<char>(screen[i * 2]);
  return out;
}

class ShotLoop : public ::testing::Test {
 protected:
  static PcOptions options() {
    PcOptions o;
    o.dir = std::filesystem::temp_directory_path();
    return o;
  }
};

TEST_F(ShotLoop, GivesOneTokenPerWaitThenStopsWaiting) {
  Pc pc(echo_keys, options());
  std::vector<Token> script = parse_script("a b c");
  int waits = 0;
  ShotResult result = run_script(pc, script, default_budget, [&] { ++waits; });
  EXPECT_EQ(result.outcome, ShotResult::Outcome::waiting);
  EXPECT_EQ(result.tokens_used, 3u);
  // Three waits take one token each; the fourth finds the script used up, and that is where the
  // run stops.
  EXPECT_EQ(waits, 4);
  EXPECT_EQ(first_cells(pc, 4), "abc ");
  EXPECT_FALSE(pc.ended());
}

TEST_F(ShotLoop, EndsWithTokensLeftOver) {
  Pc pc(echo_keys, options());
  std::vector<Token> script = parse_script("x q y z");
  ShotResult result = run_script(pc, script);
  EXPECT_EQ(result.outcome, ShotResult::Outcome::ended);
  // "x" and "q" are counted. The program ends on "q", so "y" and "z" are left over, which is not
  // an error.
  EXPECT_EQ(result.tokens_used, 2u);
  EXPECT_TRUE(result.message.empty());
  EXPECT_EQ(first_cells(pc, 2), "x ");
  EXPECT_TRUE(take_snapshot(pc).ended);
}

TEST_F(ShotLoop, BreakEndsTheProgramAtItsNextStatusCall) {
  Pc pc(echo_keys, options());
  std::vector<Token> script = parse_script("a C-Break b");
  ShotResult result = run_script(pc, script);
  EXPECT_EQ(result.outcome, ShotResult::Outcome::ended);
  // The blank in the second cell shows that "b" was not echoed after the break.
  EXPECT_EQ(first_cells(pc, 2), "a ");
}

TEST_F(ShotLoop, PrinterOutputIsHandedOnAtEachWait) {
  Pc pc(print_keys, options());
  pc.printer().set_selected(true);
  std::vector<Token> script = parse_script("h i Enter q");
  std::vector<std::string> jobs;
  ShotResult result =
      run_script(pc, script, default_budget, [&] { jobs.push_back(pc.printer().take_new()); });
  EXPECT_EQ(result.outcome, ShotResult::Outcome::ended);
  // The first wait comes before a key has been read, hence the first "". "h", "i" and Enter appear
  // at the wait after each was printed. "q" prints nothing, and the last "" comes from a call made
  // once the program has ended. take_new gives what was printed since the call before, while the
  // snapshot below still has the whole output.
  EXPECT_EQ(jobs, (std::vector<std::string>{"", "h", "i", "\r", ""}));
  EXPECT_EQ(take_snapshot(pc).printed, "hi\r");
}

TEST_F(ShotLoop, AProgramThatNeverWaitsRunsOutOfBudget) {
  const std::vector<std::uint8_t> spin = {0xEB, 0xFE};  // jmp $
  Pc pc(spin, options());
  ShotResult result = run_script(pc, {}, 1000);
  EXPECT_EQ(result.outcome, ShotResult::Outcome::over_budget);
  EXPECT_EQ(result.message, "the program ran 1000 blocks without waiting for input");
}

// A loop that writes into its own instructions: every block is translated
// again, so the blocks are slow and time stops the run before the budget.
TEST_F(ShotLoop, ACopyWhoseBlocksAreSlowRunsOutOfTime) {
  // mov al, 90h; l: mov [105h], al; nop; jmp l
  const std::vector<std::uint8_t> storm = {0xB0, 0x90, 0xA2, 0x05, 0x01, 0x90, 0xEB, 0xFA};
  Pc pc(storm, options());
  // The empty callback is there to reach the time limit behind it. 200 ms is less than a second,
  // so the message says 0 s. The test relies on default_budget taking longer than that on this
  // program; otherwise the message would count blocks.
  ShotResult result = run_script(pc, {}, default_budget, {}, std::chrono::milliseconds(200));
  EXPECT_EQ(result.outcome, ShotResult::Outcome::over_budget);
  EXPECT_EQ(result.message, "the program ran for 0 s without waiting for input");
}

// Spins 200 blocks before each status call and reads every key it finds:
// about 400 blocks between two waits.
const std::vector<std::uint8_t> spin_then_wait = {0xb9, 0xc8, 0x00, 0xe2, 0xfe, 0xb4, 0x0b,
                                                  0xcd, 0x21, 0x08, 0xc0, 0x74, 0xf3, 0xb4,
                                                  0x00, 0xcd, 0x16, 0xeb, 0xed};

TEST_F(ShotLoop, TheBudgetCountsFromTheLastWait) {
  Pc pc(spin_then_wait, options());
  std::vector<Token> script = parse_script("a b c d e f");
  // 500 is more than the 400 or so blocks between two waits, but six keys take about 2400 in all.
  // The run would stop early if the count did not start again at each wait.
  ShotResult result = run_script(pc, script, 500);
  EXPECT_EQ(result.outcome, ShotResult::Outcome::waiting);
  EXPECT_EQ(result.tokens_used, 6u);
}

TEST_F(ShotLoop, TheBudgetStopsTheRunBetweenTwoWaits) {
  Pc pc(spin_then_wait, options());
  std::vector<Token> script = parse_script("a b");
  // 100 is less than the 200 blocks before the first status call, so the run stops before a token
  // is handed over.
  ShotResult result = run_script(pc, script, 100);
  EXPECT_EQ(result.outcome, ShotResult::Outcome::over_budget);
  EXPECT_EQ(result.tokens_used, 0u);
}

struct CrashCase {
  const char* name;
  std::vector<std::uint8_t> image;
};

class ShotCrash : public ShotLoop, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(ShotCrash, GivesTheCrashMessage) {
  Pc pc(GetParam().image, options());
  ShotResult result = run_script(pc, parse_script("a b"));
  EXPECT_EQ(result.outcome, ShotResult::Outcome::crashed);
  EXPECT_EQ(result.message, pc.crash_message());
  // Without this check, two empty messages would pass as equal.
  EXPECT_FALSE(result.message.empty());
}

INSTANTIATE_TEST_SUITE_P(Images, ShotCrash,
                         ::testing::Values(CrashCase{"InvalidOpcode", {0x0F, 0x0B}},
                                           CrashCase{"DivideByZero", {0x31, 0xC0, 0xF6, 0xF0}},
                                           CrashCase{"AfterAWait",
                                                     {0xB4, 0x0B, 0xCD, 0x21, 0x0F, 0x0B}}),
                         case_name);

// buttons is a bit mask with 1 for left, 2 for right and 4 for middle, so left and middle together
// give 5. rows_down counts text rows. Releases of the middle button are not checked.
struct MouseCase {
  const char* script;
  int buttons;
  int rows_down;
  std::uint16_t left_releases;
  std::uint16_t right_releases;
};

std::string label(const MouseCase& c) { return name_of_text(c.script); }

class DeliverMouse : public ShotLoop, public ::testing::WithParamInterface<MouseCase> {};

TEST_P(DeliverMouse, ActsOnTheDriver) {
  Pc pc(echo_keys, options());
  // Movement is measured from wherever the driver starts. A text row is 8 mouse units: move:3 and
  // then move:-1 make 2 rows, or 16 units.
  const int y0 = pc.mouse().y();
  for (const Token& token : parse_script(GetParam().script)) deliver(pc, token);
  Mouse& mouse = pc.mouse();
  EXPECT_EQ(mouse.buttons(), GetParam().buttons);
  EXPECT_EQ(mouse.y() - y0, GetParam().rows_down * 8);
  for (auto [button, releases] :
       {std::pair{0, GetParam().left_releases}, std::pair{1, GetParam().right_releases}}) {
    // Buttons are selected by number here, 0 for left and 1 for right, and not by their bits in
    // the mask.
    EXPECT_EQ(mouse.take_releases(static_cast<std::uint16_t>(button)).count, releases)
        << "button " << button;
  }
}

// A click presses and releases, so it leaves the mask at 0 and adds one release. A release without
// a press before it adds none.
INSTANTIATE_TEST_SUITE_P(Tokens, DeliverMouse,
                         ::testing::Values(MouseCase{"press:left", 1, 0, 0, 0},
                                           MouseCase{"press:right", 2, 0, 0, 0},
                                           MouseCase{"press:middle", 4, 0, 0, 0},
                                           MouseCase{"press:left press:middle", 5, 0, 0, 0},
                                           MouseCase{"press:left release:left", 0, 0, 1, 0},
                                           MouseCase{"click:left", 0, 0, 1, 0},
                                           MouseCase{"click:right click:right", 0, 0, 0, 2},
                                           MouseCase{"release:left", 0, 0, 0, 0},
                                           MouseCase{"move:2", 0, 2, 0, 0},
                                           MouseCase{"move:3 move:-1", 0, 2, 0, 0}),
                         label_name);

TEST_F(ShotLoop, KeysGoToTheKeyboardBufferInOrder) {
  Pc pc(echo_keys, options());
  for (const Token& token : parse_script("PgDn q")) deliver(pc, token);
  // ASSERT stops the test here if the count is wrong, because the lines below take two keys from
  // the buffer.
  ASSERT_EQ(pc.keyboard().size(), 2u);
  EXPECT_EQ(pc.keyboard().pop(), (Key{0, 0x51}));
  EXPECT_EQ(pc.keyboard().pop(), (Key{'q', 0x10}));
}

}  // namespace
}  // namespace mirald::test
