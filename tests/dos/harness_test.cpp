// The DOSBox harness on its own: the key stuffer, the screen dumper and the
// driver's refusals, with a stand-in program that shows the keys it reads.
#include <gtest/gtest.h>

#include <stdexcept>

#include "machine/bios_keys.h"
#include "tests/dos/dosbox_session.h"
#include "tests/dos/tools_under_test.h"

namespace mirald::test {
namespace {

constexpr const char* show_name = "SHOWKEYS.COM";

// A cell is two bytes, character first, so row 24, column 79 has its character at (24 * 80 + 79) *
// 2 = 3998 and its attribute at 3999.
std::uint8_t char_at(const EndState& s, int row, int column) {
  return s.screen[static_cast<std::size_t>((row * 80 + column) * 2)];
}
std::uint8_t attr_at(const EndState& s, int row, int column) {
  return s.screen[static_cast<std::size_t>((row * 80 + column) * 2 + 1)];
}

// Skips rather than fails where DOSBox is missing. A skip in SetUp also keeps the test body from
// running, so the bodies may call run without a check of their own.
class DosboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto missing = dosbox_missing()) GTEST_SKIP() << *missing;
  }
  static EndState run(const DosRun& r) { return run_in_dosbox(r, tools_under_test().helpers); }
};

struct KeysCase {
  std::string name;
  std::vector<std::string> keys;  // the stand-in ends on Esc, or waits for more
  bool mono;
};

void PrintTo(const KeysCase& c, std::ostream* out) { *out << c.name; }

class StuffedKeys : public DosboxTest, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(StuffedKeys, ReachTheProgramInOrderAndTheDumpShowsItsScreen) {
  const auto& c = GetParam();
  const EndState s = run({{{show_name, key_show_image()}}, show_name, c.keys, c.mono});
  // Needs at least one key in every case: back() on an empty list is undefined. A last key other
  // than Esc leaves the program waiting, and the run then has to report that it was stopped.
  const bool ends = c.keys.back() == "Esc";
  EXPECT_EQ(s.ended, ends);
  // BIOS mode 7 is 80-column monochrome text, mode 3 is 80-column colour text.
  EXPECT_EQ(s.mode, c.mono ? 7 : 3);
  EXPECT_EQ(s.cursor, (ends ? Cursor{5, 7} : Cursor{0, 0}));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(char_at(s, 0, i), "SHOW"[i]);
    EXPECT_EQ(attr_at(s, 0, i), 0x70);
  }
  // Fifteen keys fill columns 0 to 29, which leaves column 30 as the first cell that must still be
  // blank.
  int column = 0;
  for (const auto& name : c.keys) {
    // An unknown name never gets this far, since run_in_dosbox has already thrown for it.
    const Key key = *key_named(name);
    EXPECT_EQ(char_at(s, 1, column), key.ch) << name;
    EXPECT_EQ(char_at(s, 1, column + 1), key.scan) << name;
    EXPECT_EQ(attr_at(s, 1, column), 0x1E) << name;
    column += 2;
  }
  // Left as cls made it: nothing of the DOS prompt reached the screen.
  EXPECT_EQ(char_at(s, 1, column), ' ');
  EXPECT_EQ(attr_at(s, 1, column), 0x07);
  EXPECT_EQ(char_at(s, 24, 79), ' ');
  EXPECT_TRUE(s.files.contains(show_name));
  EXPECT_EQ(s.files.size(), 1u) << "the harness's own files are not reported";
}

const std::vector<std::string> fifteen = {"a", "b", "c", "d", "e", "f", "g",  "h",
                                          "i", "j", "k", "l", "m", "n", "Esc"};

INSTANTIATE_TEST_SUITE_P(
    Keys, StuffedKeys,
    ::testing::Values(KeysCase{"Esc", {"Esc"}, false},
                      KeysCase{"Printable", {"a", "Q", "?", "Space", "Esc"}, false},
                      KeysCase{"Extended", {"PgDn", "End", "F1", "F10", "C-Home", "Esc"}, false},
                      KeysCase{"ControlKeys", {"Enter", "Tab", "Backspace", "C-c", "Esc"}, false},
                      KeysCase{"FullBuffer", fifteen, false},
                      KeysCase{"MonoFullBuffer", fifteen, true},
                      KeysCase{"Mono", {"Up", "x", "Esc"}, true},
                      KeysCase{"StoppedWaiting", {"a", "PgDn"}, false},
                      KeysCase{"MonoStoppedWaiting", {"F2"}, true}),
    [](const auto& info) { return info.param.name; });

// A second stuffer run fills up what the first left: the key that does not
// fit is reported, as INT 16h 05h answers AL = 1 once 15 keys wait.
struct FillCase {
  std::size_t waiting;
  bool refused;
};

void PrintTo(const FillCase& c, std::ostream* out) { *out << c.waiting; }

class BufferLimit : public DosboxTest, public ::testing::WithParamInterface<FillCase> {};

// The stuffer runs here as the program itself, under another name because the driver refuses a
// file named like a helper. Its argument asks for one more key on top of those already waiting.
TEST_P(BufferLimit, TheKeyThatDoesNotFitIsReported) {
  const auto& c = GetParam();
  // Takes the last `waiting` names, so 14 gives "b" to "Esc". The count must not exceed 15, or the
  // iterator would start before the list.
  const std::vector<std::string> keys(fifteen.end() - static_cast<long>(c.waiting), fifteen.end());
  const EndState s = run({{{"MORE.COM", key_stuffer_image()}}, "MORE.COM 1E61", keys, false});
  std::string row0;
  // Reads 26 columns, exactly the length of the message, so whatever follows it on the row does
  // not matter.
  for (int column = 0; column < 26; ++column) row0 += static_cast<char>(char_at(s, 0, column));
  EXPECT_EQ(row0 == "KEYS: keyboard buffer full", c.refused) << row0;
}

INSTANTIATE_TEST_SUITE_P(Stuffer, BufferLimit,
                         ::testing::Values(FillCase{14, false}, FillCase{15, true}),
                         [](const auto& info) {
                           return std::to_string(info.param.waiting) + "Waiting";
                         });

struct RefusedRun {
  std::string name;
  DosRun run;
};

void PrintTo(const RefusedRun& c, std::ostream* out) { *out << c.name; }

// Has no skip, unlike the fixtures above: the refusal comes before DOSBox is needed, so these
// cases also run where it is not installed.
class RefusedRuns : public ::testing::TestWithParam<RefusedRun> {};

TEST_P(RefusedRuns, AreRefusedBeforeDosboxStarts) {
  EXPECT_THROW(run_in_dosbox(GetParam().run, tools_under_test().helpers), std::invalid_argument);
}

const std::vector<std::string> sixteen = {"a", "b", "c", "d", "e", "f", "g", "h",
                                          "i", "j", "k", "l", "m", "n", "o", "Esc"};

// The program is a lone RET, enough for a valid COM file. DUMP.COM and CATCH.COM are both on the
// drive and started, which leaves the clash of names as the reason to refuse them.
INSTANTIATE_TEST_SUITE_P(
    Driver, RefusedRuns,
    ::testing::Values(
        RefusedRun{"SixteenKeys", {{{"A.COM", "\xC3"}}, "A.COM", sixteen, false}},
        RefusedRun{"UnknownKey", {{{"A.COM", "\xC3"}}, "A.COM", {"Nope"}, false}},
        RefusedRun{"ProgramNotOnDrive", {{{"A.COM", "\xC3"}}, "B.COM", {}, false}},
        RefusedRun{"HelperName", {{{"DUMP.COM", "\xC3"}}, "DUMP.COM", {}, false}},
        RefusedRun{"CaptureHelperName",
                   {{{"CATCH.COM", "\xC3"}}, "CATCH.COM", {"click:left"}, false, true}},
        RefusedRun{"BadMouseToken", {{{"A.COM", "\xC3"}}, "A.COM", {"click:nose"}, false, true}},
        RefusedRun{"BreakThroughX", {{{"A.COM", "\xC3"}}, "A.COM", {"C-Break"}, false, true}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace mirald::test
