// Command dispatch on a real copy: what every key of the two tables does,
// the case step, the keys that match no entry and are waited past without
// a repaint, and ESC ahead of the tables.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "program/core/image_layout.h"
#include "tests/program/copy_run.h"
#include "tests/support/case_name.h"

namespace mirald::test {
namespace {

using test::PrintTo;

const std::string text = numbered_lines(123);
// Two pages down: line 45 at `top`, with room to move either way.
constexpr const char* middle = "PgDn PgDn ";
constexpr int middle_line = 45;

std::uint8_t& memory_at(CopyRun& run, std::uint16_t image_offset) {
  return run.pc().segment_memory()[image::load_offset + image_offset];
}

// Overwrites the first character of the line at `top` in memory, so that
// a repaint shows '#' at row 1, column 0.
void mark_top_line(CopyRun& run) { run.pc().segment_memory()[run.word(image::top)] = '#'; }

bool row1_marked(const CopyRun& run) { return run.ch(1, 0) == '#'; }

bool help_window_shown(const CopyRun& run) {
  return run.ch(2, 20) == 0xC9 && run.ch(21, 62) == 0xBC &&
         run.attr(2, 20) == run.byte(image::window_attr);
}

struct MoveKey {
  const char* key;
  int line;
};

// "Ctrl_PgUp" for C-PgUp, "upper_P" and "lower_p" for the letters.
std::string label(const MoveKey& m) {
  std::string name = m.key;
  if (name.size() == 1) name = (name[0] >= 'a' ? "lower_" : "upper_") + name;
  if (name.starts_with("C-")) name = "Ctrl_" + name.substr(2);
  return name;
}

class MovementKeys : public testing::TestWithParam<MoveKey> {};

TEST_P(MovementKeys, MoveTheView) {
  CopyRun run(text, std::string(middle) + GetParam().key);
  ASSERT_FALSE(run.ended());
  EXPECT_EQ(run.top_line(), GetParam().line);
  EXPECT_EQ(trimmed(run.row(1)), "line " + std::to_string(GetParam().line));
}

INSTANTIATE_TEST_SUITE_P(BothTables, MovementKeys,
                         testing::Values(MoveKey{"Up", 44}, MoveKey{"Down", 46},
                                         MoveKey{"PgUp", 23}, MoveKey{"PgDn", 67},
                                         MoveKey{"Home", 1}, MoveKey{"End", 101},
                                         MoveKey{"C-Home", 1}, MoveKey{"C-PgUp", 1},
                                         MoveKey{"C-PgDn", 101}, MoveKey{"P", 44}, MoveKey{"p", 44},
                                         MoveKey{"N", 46}, MoveKey{"n", 46}),
                         label_name);

class QuietKeys : public testing::TestWithParam<const char*> {};

TEST_P(QuietKeys, ReturnToTheMainLoopWithoutACommand) {
  CopyRun run(text, std::string(middle) + GetParam());
  ASSERT_FALSE(run.ended());
  EXPECT_EQ(run.top_line(), middle_line);
  EXPECT_FALSE(help_window_shown(run));
  // Back in the main loop: the next turn repaints.
  mark_top_line(run);
  run.more("");
  EXPECT_TRUE(row1_marked(run));
}

INSTANTIATE_TEST_SUITE_P(AsciiTable, QuietKeys,
                         testing::Values("Enter", "Space", "D", "d", "U", "u", "/", "R", "r", "L",
                                         "l", "T", "t", "A", "a", "X", "x", "B", "b"),
                         [](const auto& info) {
                           std::string name = info.param;
                           if (name == "/") return std::string("slash");
                           if (name.size() == 1)
                             name = (name[0] >= 'a' ? "lower_" : "upper_") + name;
                           return name;
                         });

class HelpKeys : public testing::TestWithParam<const char*> {};

TEST_P(HelpKeys, OpenTheHelpWindowAndWaitInIt) {
  CopyRun run(text, std::string(middle) + GetParam());
  ASSERT_FALSE(run.ended());
  EXPECT_TRUE(help_window_shown(run));
  run.more("Enter");  // taken by the window, not by the dispatcher
  EXPECT_FALSE(help_window_shown(run));
  EXPECT_EQ(run.top_line(), middle_line);
}

INSTANTIATE_TEST_SUITE_P(BothTables, HelpKeys, testing::Values("F1", "?", "H", "h"),
                         [](const auto& info) {
                           const std::string key = info.param;
                           return key == "?"   ? std::string("question_mark")
                                  : key == "h" ? std::string("lower_h")
                                  : key == "H" ? std::string("upper_H")
                                               : key;
                         });

class ExitKeys : public testing::TestWithParam<const char*> {};

TEST_P(ExitKeys, EndTheProgramWithAClearedScreen) {
  CopyRun run(text, std::string(middle) + GetParam());
  ASSERT_TRUE(run.ended());
  EXPECT_EQ(trimmed(run.row(0)), "");
  EXPECT_EQ(run.cursor(), (Cursor{0, 0}));
}

INSTANTIATE_TEST_SUITE_P(AsciiTable, ExitKeys, testing::Values("Esc", "Q", "q"),
                         [](const auto& info) {
                           const std::string key = info.param;
                           return key == "q" ? std::string("lower_q") : key;
                         });

// The F keys: each case names its key and what shows that its own command ran.
struct CommandKey {
  const char* name;
  const char* key;
  std::function<void(RunSetup&)> setup;
  std::function<void(CopyRun&)> before;  // at the wait before the key
  std::function<void(CopyRun&)> check;
};

class CommandKeys : public testing::TestWithParam<CommandKey> {};

TEST_P(CommandKeys, RunTheirCommand) {
  const auto& c = GetParam();
  RunSetup setup;
  if (c.setup) c.setup(setup);
  CopyRun run(text, middle, setup);
  if (c.before) c.before(run);
  run.more(c.key);
  c.check(run);
}

void selected_printer(RunSetup& setup) {
  setup.prepare = [](Pc& pc) { pc.printer().set_selected(true); };
}

std::uint8_t file_byte(const CopyRun& run, std::size_t at) {
  return static_cast<std::uint8_t>(run.file("TEST.COM").at(at));
}

INSTANTIATE_TEST_SUITE_P(
    ScanTable, CommandKeys,
    testing::Values(
        CommandKey{"F2_writes_the_text",
                   "F2",
                   {},
                   {},
                   [](CopyRun& run) {
                     EXPECT_EQ(run.file("TEST.TXT"), text);
                     EXPECT_EQ(run.ch(8, 25), 0xC9);  // the ready window
                   }},
        CommandKey{"F3_saves_the_colours",
                   "F3",
                   {},
                   [](CopyRun& run) {
                     std::fstream file(run.dir() / "TEST.COM",
                                       std::ios::in | std::ios::out | std::ios::binary);
                     file.seekp(image::text_attr);
                     file.put('\0');
                   },
                   [](CopyRun& run) {
                     ASSERT_FALSE(run.ended());
                     EXPECT_EQ(file_byte(run, image::text_attr), run.byte(image::text_attr));
                   }},
        CommandKey{"F4_prints",
                   "F4",
                   selected_printer,
                   {},
                   [](CopyRun& run) {
                     EXPECT_TRUE(run.pc().printer().taken().starts_with("line 1\r\nline 2\r\n"));
                     EXPECT_NE(run.pc().printer().taken().find("line 123\r\n"), std::string::npos);
                   }},
        CommandKey{"F5_bar_foreground",
                   "F5",
                   {},
                   {},
                   [](CopyRun& run) {
                     EXPECT_NE(run.byte(image::bar_fg), 0x0E);
                     EXPECT_EQ(run.byte(image::bar_bg), 0x40);
                     EXPECT_EQ(run.attr(0, 0), run.byte(image::bar_attr));
                   }},
        CommandKey{"F6_bar_background",
                   "F6",
                   {},
                   {},
                   [](CopyRun& run) {
                     EXPECT_EQ(run.byte(image::bar_fg), 0x0E);
                     EXPECT_NE(run.byte(image::bar_bg), 0x40);
                     EXPECT_EQ(run.attr(24, 0), run.byte(image::bar_attr));
                   }},
        CommandKey{"F7_text_foreground",
                   "F7",
                   {},
                   {},
                   [](CopyRun& run) {
                     EXPECT_NE(run.byte(image::text_fg), 0x0F);
                     EXPECT_EQ(run.byte(image::text_bg), 0x00);
                     EXPECT_EQ(run.attr(1, 0), run.byte(image::text_attr));
                   }},
        CommandKey{"F8_text_background",
                   "F8",
                   {},
                   {},
                   [](CopyRun& run) {
                     EXPECT_EQ(run.byte(image::text_fg), 0x0F);
                     EXPECT_NE(run.byte(image::text_bg), 0x00);
                     EXPECT_EQ(run.attr(23, 79), run.byte(image::text_attr));
                   }},
        CommandKey{"F9_redraws_the_bars",
                   "F9",
                   {},
                   [](CopyRun& run) { memory_at(run, image::bar_attr) = 0x2A; },
                   [](CopyRun& run) {
                     EXPECT_EQ(run.attr(0, 0), 0x2A);
                     EXPECT_EQ(run.attr(24, 79), 0x2A);
                   }},
        CommandKey{"F10_ends_keeping_the_text",
                   "F10",
                   {},
                   {},
                   [](CopyRun& run) {
                     ASSERT_TRUE(run.ended());
                     EXPECT_EQ(trimmed(run.row(1)), "line 45");
                     EXPECT_EQ(run.cursor(), (Cursor{23, 0}));
                   }}),
    case_name);

// Keys in neither table, given as the keystrokes a BIOS delivers.
struct UnlistedKey {
  const char* name;
  Key key;
};

class UnlistedKeys : public testing::TestWithParam<UnlistedKey> {};

TEST_P(UnlistedKeys, AreWaitedPastWithoutARepaint) {
  CopyRun run(text, middle);
  run.pc().keyboard().push(GetParam().key);
  run.more("");
  ASSERT_FALSE(run.ended());
  EXPECT_EQ(run.top_line(), middle_line);
  EXPECT_FALSE(help_window_shown(run));
  // Still inside the poll, reading keys: nothing repaints, not even after a
  // second key of neither table.
  mark_top_line(run);
  run.more("");
  EXPECT_FALSE(row1_marked(run));
  run.more("Tab");
  EXPECT_FALSE(row1_marked(run));
  // The next listed key acts at once.
  run.more("Enter");
  EXPECT_TRUE(row1_marked(run));
  run.more("Down");
  EXPECT_EQ(run.top_line(), middle_line + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, UnlistedKeys,
    testing::Values(UnlistedKey{"Tab", {0x09, 0x0F}}, UnlistedKey{"Backspace", {0x08, 0x0E}},
                    UnlistedKey{"Z", {'Z', 0x2C}}, UnlistedKey{"z", {'z', 0x2C}},
                    UnlistedKey{"brace", {'{', 0x1A}}, UnlistedKey{"DEL_char", {0x7F, 0x0E}},
                    UnlistedKey{"Left", {0x00, 0x4B}}, UnlistedKey{"Right", {0x00, 0x4D}},
                    UnlistedKey{"Insert", {0x00, 0x52}}, UnlistedKey{"Delete", {0x00, 0x53}},
                    UnlistedKey{"Ctrl_End", {0x00, 0x75}}, UnlistedKey{"Shift_F1", {0x00, 0x54}},
                    UnlistedKey{"Alt_Q", {0x00, 0x10}}, UnlistedKey{"Alt_H", {0x00, 0x23}},
                    UnlistedKey{"F11", {0x00, 0x85}},
                    // Codes 0x80 to 0xFF are negative as signed bytes: no case
                    // step and no entry; a 7-bit mask would make 0x9B an ESC,
                    // 0xD1 a Q and 0xC8 an H.
                    UnlistedKey{"c_cedilla", {0x80, 0x00}}, UnlistedKey{"e_acute", {0x82, 0x00}},
                    UnlistedKey{"cent", {0x9B, 0x00}}, UnlistedKey{"box_D1", {0xD1, 0x00}},
                    UnlistedKey{"box_C8", {0xC8, 0x00}}, UnlistedKey{"nbsp", {0xFF, 0x00}},
                    // Grey cursor keys of enhanced keyboards carry 0xE0, not 0.
                    UnlistedKey{"grey_Up", {0xE0, 0x48}}, UnlistedKey{"grey_PgDn", {0xE0, 0x51}},
                    // Scan code of a listed key behind a character that is not 0.
                    UnlistedKey{"ctrl_Q_with_PgDn_scan", {0x11, 0x51}}),
    case_name);

TEST(UnlistedKeys, TheMouseIsNotLookedAtUntilAListedKeyArrives) {
  CopyRun run(text, std::string(middle) + "Tab");
  // A right click and Home while the poll still reads keys: Home is read
  // first, and the click pages down at the poll after it.
  run.pc().mouse().press(Button::right);
  run.pc().mouse().release(Button::right);
  run.more("Home");
  EXPECT_EQ(run.top_line(), 23);
}

struct EscCase {
  const char* name;
  Key key;
  bool ends;
};

class EscBeforeTables : public testing::TestWithParam<EscCase> {};

// With the table entries of ESC and Q turned into no command, only the
// test ahead of the tables can still end the program.
TEST_P(EscBeforeTables, EndsWhateverTheTablesSay) {
  CopyRun run(text, middle);
  for (int entry : {2, 3}) {
    memory_at(run, image::ascii_handlers + 2 * entry) = run.byte(image::ascii_handlers);
    memory_at(run, image::ascii_handlers + 2 * entry + 1) = run.byte(image::ascii_handlers + 1);
  }
  run.pc().keyboard().push(GetParam().key);
  run.more("");
  EXPECT_EQ(run.ended(), GetParam().ends);
}

INSTANTIATE_TEST_SUITE_P(Keys, EscBeforeTables,
                         testing::Values(EscCase{"Esc", {0x1B, 0x01}, true},
                                         EscCase{"Ctrl_bracket", {0x1B, 0x1A}, true},
                                         EscCase{"Q", {'Q', 0x10}, false},
                                         EscCase{"q", {'q', 0x10}, false}),
                         case_name);

TEST(ScanTable, SearchesAsManyEntriesAsTheStoredCount) {
  CopyRun run(text, middle);
  memory_at(run, image::scan_key_count) = 18;  // Ctrl+PgDn, the last entry, drops out
  run.more("C-PgDn");
  EXPECT_EQ(run.top_line(), middle_line);
  run.more("C-Home");
  EXPECT_EQ(run.top_line(), 1);
}

}  // namespace
}  // namespace mirald::test
