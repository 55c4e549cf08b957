// `mirald COPY.COM` in a real terminal: a private tmux server runs it on a
// small copy, sends keys and mouse reports and reads the pane back.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
// GCC 12 with the sanitizers warns falsely inside std::regex's std::function.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"
#include "tests/terminal/tmux_session.h"

namespace mirald::test {
namespace {

using test::PrintTo;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int text_lines = 60;
constexpr const char* bottom_bar = "ESC=Sortie F1=Aide";
// 0x4E and 0x0F in a 256-colour terminal.
const std::string bars_256 = "\x1b[38;5;227m\x1b[48;5;124m";
// The F5 and --mono tests expect this pair on the top bar too, in place of bars_256.
const std::string text_256 = "\x1b[38;5;231m\x1b[48;5;16m";

std::string line_text(int n) {
  return "Ligne " + std::to_string(n) + " du texte, \xc3\xa9t\xc3\xa9";
}

// Rows count from 0, so row(t, 1) reads two lines and returns the second. An empty screen gives an
// empty string. On a screen taken with its colours, the escape sequences are part of the row.
std::string row(const std::string& screen, int r) {
  std::istringstream in(screen);
  std::string line;
  for (int i = 0; i <= r && std::getline(in, line); ++i) {
  }
  return line;
}

// The copy is made once per suite and duplicated into a fresh directory for each test, so a test
// may patch, rename or rewrite its T.COM without harm to the next. A test normally calls start(),
// drives the pane through tmux_ and closes with expect_ended_with(). Tests whose command differs,
// or whose copy never draws its bars, build the session themselves.
class RunInTmux : public testing::Test {
 protected:
  // What is lacking is recorded as a reason and not reported as a failure; SetUp turns it into a
  // skip for each test of the suite.
  static void SetUpTestSuite() {
    if (!fs::exists(MIRALD_BINARY)) {
      skip_reason_ = new std::string("mirald is not built yet (" MIRALD_BINARY ")");
      return;
    }
    if (!in_path("tmux") || run_process({"tmux", "-V"}).status != 0) {
      skip_reason_ = new std::string("tmux is not installed");
      return;
    }
    copy_dir_ = new TempDir;
    std::ofstream text(copy_dir_->path() / "T.TXT");
    for (int i = 1; i <= text_lines; ++i) text << line_text(i) << "\r\n";
    // Closed before make runs, since the last lines may still sit in the stream's buffer and would
    // be missing from the copy.
    text.close();
    const int status = run_process({MIRALD_BINARY, "make", (copy_dir_->path() / "T.TXT").string(),
                                    "-o", (copy_dir_->path() / "T.COM").string()})
                           .status;
    // The file is checked besides the status because SetUp copies it for each test, and
    // fs::copy_file throws when its source is missing.
    if (status != 0 || !fs::exists(copy_dir_->path() / "T.COM"))
      skip_reason_ = new std::string("mirald make cannot make a copy yet");
  }

  // Both pointers go back to null because derived fixtures such as Keys and Mouse are suites of
  // their own that run the set-up again on these same static members. A reason left behind would
  // skip them as well. Deleting a null pointer is harmless, which covers a set-up that returned
  // early.
  static void TearDownTestSuite() {
    delete copy_dir_;
    copy_dir_ = nullptr;
    delete skip_reason_;
    skip_reason_ = nullptr;
  }

  void SetUp() override {
    // GTEST_SKIP returns from here, so copy_dir_, which may still be null when a reason is set, is
    // not touched below.
    if (skip_reason_) GTEST_SKIP() << *skip_reason_;
    ASSERT_FALSE(dir_.path().empty());
    fs::copy_file(copy_dir_->path() / "T.COM", dir_.path() / "T.COM");
  }

  // Starts `mirald T.COM ARGS` in a pane; the shell around it records the
  // terminal's modes before and after, and the exit status.
  // `term` may carry more of the environment ("xterm COLORTERM=24bit"),
  // `after` a redirection of the command. No core files are left.
  void start(const std::string& args = "", int columns = 80, int rows = 25,
             const std::string& term = "xterm-256color", const std::string& after = "",
             const std::string& copy = "T.COM") {
    // SHELL BEFORE is a mark that later tests look for once the shell's screen is back. term, copy
    // and args are put in unquoted, so that term can hold a second assignment and args several
    // words. The sleep at the end keeps the pane open, so it can still be read after the runner
    // has ended.
    const std::string script =
        "ulimit -c 0; stty -a > stty.before; printf 'SHELL BEFORE\\n'; TERM=" + term +
        " '" MIRALD_BINARY "' " + copy + " " + args + after +
        "; echo \"EXIT=$?\"; stty -a > stty.after; exec sleep 600";
    tmux_ = std::make_unique<TmuxSession>(dir_.path(), columns, rows, script);
    // Below 80x24 the runner shows a notice and no bottom bar, so this wait would run out. Tests
    // with such sizes wait for the notice themselves.
    if (columns >= 80 && rows >= 24) {
      ASSERT_TRUE(tmux_->wait_for(bottom_bar)) << tmux_->text();
    }
  }

  // Gives -1 when the pane has no child. Callers must check for a positive number before they use
  // it, because kill(-1, ...) signals every process the user is allowed to signal.
  int runner_pid() const {
    const auto children = tmux_->children();
    return children.empty() ? -1 : children.front();
  }

  // The pane after the runner ended: its status line, and the terminal
  // given back exactly as it was.
  void expect_ended_with(const std::string& status) {
    ASSERT_TRUE(tmux_->wait_for("EXIT=")) << tmux_->text();
    EXPECT_NE(tmux_->text().find("EXIT=" + status), std::string::npos) << tmux_->text();
    // The shell prints EXIT= before it runs stty, and the redirection creates stty.after empty
    // before stty writes to it. Waiting for contents, not just for the file, avoids comparing an
    // empty one.
    ASSERT_TRUE(tmux_->wait_until([&](const std::string&) {
      return fs::exists(dir_.path() / "stty.after") &&
             !TempDir::read(dir_.path() / "stty.after").empty();
    }));
    EXPECT_EQ(TempDir::read(dir_.path() / "stty.after"),
              TempDir::read(dir_.path() / "stty.before"));
    // These states are set by escape sequences, so the stty comparison cannot show them: the
    // alternate screen is left, mouse reporting is off and the cursor is visible.
    EXPECT_EQ(tmux_->format("#{alternate_on}"), "0");
    EXPECT_EQ(tmux_->format("#{mouse_any_flag}#{mouse_sgr_flag}"), "00");
    EXPECT_EQ(tmux_->format("#{cursor_flag}"), "1");
  }

  // rfind with position 0 can match at the start of the row alone, so this is a starts-with test
  // that ignores what follows the text. It polls because the pane is redrawn some time after a key
  // is sent.
  bool row_becomes(int r, const std::string& prefix) {
    return tmux_->wait_until([&](const std::string& t) { return row(t, r).rfind(prefix, 0) == 0; },
                             5s);
  }

  static TempDir* copy_dir_;
  static std::string* skip_reason_;
  // Declared before tmux_ on purpose: members are destroyed in reverse order, so the session
  // object goes before the directory it was started in.
  TempDir dir_;
  std::unique_ptr<TmuxSession> tmux_;
};

TempDir* RunInTmux::copy_dir_ = nullptr;
std::string* RunInTmux::skip_reason_ = nullptr;

// At 80x25 the terminal's rows match the PC's: row 0 is the top bar, rows 1 to 23 hold the text
// and row 24 is the bottom bar.
TEST_F(RunInTmux, ShowsTheFirstScreenInItsColours) {
  start();
  const std::string t = tmux_->text();
  EXPECT_EQ(row(t, 0).rfind("T.TXT", 0), 0u) << t;
  EXPECT_EQ(row(t, 1).rfind(line_text(1), 0), 0u) << t;
  EXPECT_EQ(row(t, 23).rfind(line_text(23), 0), 0u) << t;
  EXPECT_EQ(row(t, 24).rfind(std::string(" ") + bottom_bar, 0), 0u) << t;
  const std::string c = tmux_->with_colours();
  // Yellow on red bars, bright white on black text, from the 256-colour
  // palette's fixed entries nearest the adapter's colours.
  EXPECT_EQ(row(c, 0).rfind(bars_256 + "T.TXT", 0), 0u) << row(c, 0);
  EXPECT_NE(row(c, 24).find(bars_256), std::string::npos) << row(c, 24);
  EXPECT_EQ(tmux_->format("#{alternate_on}"), "1");
  EXPECT_EQ(tmux_->format("#{cursor_flag}"), "0");
}

struct KeysCase {
  const char* name;
  std::vector<std::string> keys;  // tmux key names
  int row;
  std::string expected;  // the start of that row afterwards
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second testing::Test
// beside the one RunInTmux already has.
class Keys : public RunInTmux, public testing::WithParamInterface<KeysCase> {};

TEST_P(Keys, MoveTheText) {
  start();
  for (const auto& k : GetParam().keys) {
    tmux_->keys({k});
    // One at a time, as a user types: Esc-prefixed sequences stay whole.
    std::this_thread::sleep_for(30ms);
  }
  EXPECT_TRUE(row_becomes(GetParam().row, GetParam().expected)) << tmux_->text();
}

const KeysCase keys_cases[] = {
    {"page_down", {"NPage"}, 1, line_text(23)},
    {"page_down_then_up", {"NPage", "PPage"}, 1, line_text(1)},
    {"down_arrow", {"Down"}, 1, line_text(2)},
    {"down_then_up", {"Down", "Down", "Up"}, 1, line_text(2)},
    {"end", {"End"}, 23, line_text(text_lines)},
    {"end_then_home", {"End", "Home"}, 1, line_text(1)},
    {"ctrl_page_down", {"C-NPage"}, 23, line_text(text_lines)},
    {"ctrl_home", {"End", "C-Home"}, 1, line_text(1)},
    {"n_steps_down", {"n"}, 1, line_text(2)},
    {"unlisted_keys_are_dropped", {"Tab", "S-F1", "z", "NPage"}, 1, line_text(23)},
    {"help_window", {"F1"}, 2, "Ligne 2 du texte, \xc3\xa9t\xe2\x95\x94"},
    {"a_key_closes_the_help", {"F1", "x", "Down"}, 2, line_text(3)},
};

INSTANTIATE_TEST_SUITE_P(Commands, Keys, testing::ValuesIn(keys_cases), case_name);

TEST_F(RunInTmux, HelpWindowListsTheKeys) {
  start();
  tmux_->keys({"F1"});
  ASSERT_TRUE(tmux_->wait_for("AIDE")) << tmux_->text();
  EXPECT_NE(tmux_->text().find("Appuyez sur une touche"), std::string::npos);
  tmux_->keys({"Space"});
  // The window goes some time after the key is sent, so its absence is waited for and not read
  // once.
  EXPECT_TRUE(
      tmux_->wait_until([](const std::string& t) { return t.find("AIDE") == std::string::npos; }));
}

TEST_F(RunInTmux, F5ChangesTheBarColours) {
  start();
  tmux_->keys({"F5"});
  // The text does not change, so the plain screen handed to the lambda is of no use. The coloured
  // one is fetched anew at each try.
  EXPECT_TRUE(tmux_->wait_until([&](const std::string&) {
    return row(tmux_->with_colours(), 0).rfind(text_256 + "T.TXT", 0) == 0;
  })) << row(tmux_->with_colours(), 0);
}

struct MouseCase {
  const char* name;
  std::vector<std::string> reports;  // SGR reports, in order
  int row;
  std::string expected;
};

class Mouse : public RunInTmux, public testing::WithParamInterface<MouseCase> {};

TEST_P(Mouse, MovesTheText) {
  start();
  for (const auto& r : GetParam().reports) {
    tmux_->bytes(r);
    std::this_thread::sleep_for(30ms);
  }
  EXPECT_TRUE(row_becomes(GetParam().row, GetParam().expected)) << tmux_->text();
}

// M ends a press and m a release. The position is column 40, row 12, both counted from 1.
const std::string right_click[] = {"\x1b[<2;40;12M", "\x1b[<2;40;12m"};
const std::string left_click[] = {"\x1b[<0;40;12M", "\x1b[<0;40;12m"};
const std::string wheel_down = "\x1b[<65;40;12M";
const std::string wheel_up = "\x1b[<64;40;12M";

const MouseCase mouse_cases[] = {
    {"right_click_pages_down", {right_click[0], right_click[1]}, 1, line_text(23)},
    {"left_click_pages_up",
     {right_click[0], right_click[1], right_click[0], right_click[1], left_click[0], left_click[1]},
     1,
     line_text(16)},
    {"wheel_down_a_line", {wheel_down}, 1, line_text(2)},
    {"wheel_down_three_lines", {wheel_down, wheel_down, wheel_down}, 1, line_text(4)},
    {"wheel_up_a_line", {wheel_down, wheel_down, wheel_up}, 1, line_text(2)},
    {"middle_button_opens_the_help",
     {"\x1b[<1;40;12M"},
     2,
     "Ligne 2 du texte, \xc3\xa9t\xe2\x95\x94"},
    {"motion_down_a_row_steps_a_line", {"\x1b[<35;40;12M", "\x1b[<35;40;13M"}, 1, line_text(2)},
    {"motion_along_a_row_does_nothing",
     {"\x1b[<35;40;12M", "\x1b[<35;50;12M", wheel_down},
     1,
     line_text(2)},
};

INSTANTIATE_TEST_SUITE_P(Reports, Mouse, testing::ValuesIn(mouse_cases), case_name);

TEST_F(RunInTmux, LeftAndRightHeldTogetherEndTheCopy) {
  start();
  // No release follows, so the left button still counts as held when the right one goes down. With
  // a release between them these would be two separate clicks.
  tmux_->bytes("\x1b[<0;40;12M");
  std::this_thread::sleep_for(30ms);
  tmux_->bytes("\x1b[<2;40;12M");
  expect_ended_with("0");
}

TEST_F(RunInTmux, ByDefaultTheMouseReportsButtonsAndDragsButNotBareMotion) {
  start();
  // The flags read as one string: button reports on, bare motion off, SGR coordinates on.
  EXPECT_EQ(tmux_->format("#{mouse_button_flag}#{mouse_all_flag}#{mouse_sgr_flag}"), "101");
}

TEST_F(RunInTmux, MouseMotionReportsBareMotionToo) {
  start("--mouse-motion");
  EXPECT_EQ(tmux_->format("#{mouse_all_flag}#{mouse_sgr_flag}"), "11");
  tmux_->keys({"Escape"});
  expect_ended_with("0");
}

TEST_F(RunInTmux, WithoutMouseTheTerminalsMouseIsLeftAlone) {
  start("--no-mouse");
  EXPECT_EQ(tmux_->format("#{mouse_any_flag}#{mouse_sgr_flag}"), "00");
  // The keyboard must go on working when the mouse is left out.
  tmux_->keys({"NPage"});
  EXPECT_TRUE(row_becomes(1, line_text(23)));
}

TEST_F(RunInTmux, MonoShowsTheMonochromeAttributes) {
  start("--mono");
  const std::string c = tmux_->with_colours();
  // Bars 0x4E and text 0x0F: intense, the adapter's white on black, as
  // `mirald shot --mono --format ansi` shows them.
  EXPECT_EQ(row(c, 0).rfind(text_256 + "T.TXT", 0), 0u) << row(c, 0);
  // 124 is the red background in bars_256. Searching the whole screen also covers the bottom bar.
  EXPECT_EQ(c.find("124m"), std::string::npos);
}

TEST_F(RunInTmux, TerminalWithoutColoursGetsTheMonochromeLooks) {
  start("", 80, 25, "vt100");
  const std::string c = tmux_->with_colours();
  // The bars reversed and intense, the text intense, and no colour at all.
  EXPECT_NE(row(c, 0).find("T.TXT"), std::string::npos) << row(c, 0);
  // Searched for anywhere in the row, so intense and reversed may come in either order or within
  // one sequence.
  EXPECT_NE(row(c, 0).find("7m"), std::string::npos) << row(c, 0);
  EXPECT_NE(row(c, 1).find("1m"), std::string::npos) << row(c, 1);
  // Matches a sequence with a colour parameter in whatever position: foregrounds 30 to 38 and 90
  // to 97, backgrounds 40 to 48 and 100 to 107. For example ESC[1;31m matches through the optional
  // first group, while ESC[1m and ESC[7m do not. 39 and 49 are left out because they return to the
  // default colours.
  const std::regex colour("\x1b\\[([0-9;]*;)?(3[0-8]|4[0-8]|9[0-7]|10[0-7])[;m]");
  EXPECT_FALSE(std::regex_search(c, colour)) << c;
}

TEST_F(RunInTmux, TruecolorTerminalGetsTheAdaptersOwnColours) {
  // start() places this text in front of the command, so the shell takes it as two assignments,
  // TERM and COLORTERM.
  start("", 80, 25, "xterm-256color COLORTERM=truecolor");
  const std::string c = tmux_->with_colours();
  // Yellow #FFFF55 on red #AA0000, as --format html gives them.
  EXPECT_EQ(row(c, 0).rfind("\x1b[38;2;255;255;85m\x1b[48;2;170;0;0mT.TXT", 0), 0u) << row(c, 0);
}

TEST_F(RunInTmux, ColoursOptionOverridesTheTerminal) {
  // TERM is still xterm-256color here, from start()'s default, so the 16-colour codes can come
  // from the option alone.
  start("--colours 16");
  EXPECT_EQ(row(tmux_->with_colours(), 0).rfind("\x1b[93m\x1b[41mT.TXT", 0), 0u)
      << row(tmux_->with_colours(), 0);
}

TEST_F(RunInTmux, EightColourTerminalGetsBoldForBright) {
  start("", 80, 25, "screen");
  const std::string c = tmux_->with_colours();
  // Eight colours have no bright yellow, so it is made of bold and plain yellow. The code 93 used
  // with 16 colours must not turn up.
  EXPECT_EQ(row(c, 0).rfind("\x1b[1m\x1b[33m\x1b[41mT.TXT", 0), 0u) << row(c, 0);
  EXPECT_EQ(c.find("\x1b[93m"), std::string::npos);
}

TEST_F(RunInTmux, NarrowTerminalWaitsUntilItGrows) {
  // One column short of the minimum. start() does not wait for the bar at this size.
  start("", 79, 25);
  ASSERT_TRUE(tmux_->wait_for("mirald needs 80x24")) << tmux_->text();
  EXPECT_EQ(tmux_->text().find("Ligne"), std::string::npos);
  // Keys typed blind are not acted on.
  tmux_->keys({"NPage"});
  tmux_->resize(80, 25);
  ASSERT_TRUE(tmux_->wait_for(bottom_bar)) << tmux_->text();
  EXPECT_TRUE(row_becomes(1, line_text(1)));
  tmux_->resize(80, 23);
  EXPECT_TRUE(tmux_->wait_for("This terminal is 80x23")) << tmux_->text();
  tmux_->resize(100, 30);
  EXPECT_TRUE(tmux_->wait_for(bottom_bar)) << tmux_->text();
}

// At 60 and 50 columns the notice is wrapped, whole, with the way out.
class Narrow : public RunInTmux, public testing::WithParamInterface<int> {};

TEST_P(Narrow, NoticeIsWrappedAndSaysHowToLeave) {
  const int columns = GetParam();
  start("", columns, 20);
  // These words are waited for so that the way out is on the screen before the text is read.
  ASSERT_TRUE(tmux_->wait_for("to leave.")) << tmux_->text();
  const std::string t = tmux_->text();
  // The sentence is 43 characters long, so it fits on one row even at 50 columns and can be
  // searched for unbroken.
  EXPECT_NE(t.find("This terminal is " + std::to_string(columns) + "x20; mirald needs 80x24."),
            std::string::npos)
      << t;
  EXPECT_NE(t.find("Ctrl-\\"), std::string::npos) << t;
  tmux_->keys({"C-\\"});
  expect_ended_with("0");
}

INSTANTIATE_TEST_SUITE_P(Columns, Narrow, testing::Values(60, 50));

// 80 x 24: rows 1 to 24 of the PC on the terminal, and the top bar's name
// in the title, given back at the end.
TEST_F(RunInTmux, EightyByTwentyFourShowsTheTextAndBottomBarAndTitlesTheName) {
  start("", 80, 24);
  const std::string t = tmux_->text();
  EXPECT_EQ(row(t, 0).rfind(line_text(1), 0), 0u) << t;
  EXPECT_EQ(row(t, 22).rfind(line_text(23), 0), 0u) << t;
  EXPECT_EQ(row(t, 23).rfind(std::string(" ") + bottom_bar, 0), 0u) << t;
  EXPECT_TRUE(tmux_->wait_until([&](const std::string&) {
    return tmux_->format("#{pane_title}") == "T.TXT";
  })) << tmux_->format("#{pane_title}");
  tmux_->keys({"NPage"});
  EXPECT_TRUE(row_becomes(0, line_text(23))) << tmux_->text();
  tmux_->keys({"F1"});
  ASSERT_TRUE(tmux_->wait_for("AIDE")) << tmux_->text();
  EXPECT_NE(tmux_->text().find("ESC             Sortie"), std::string::npos);
  tmux_->keys({"Escape"});
  ASSERT_TRUE(
      tmux_->wait_until([](const std::string& t) { return t.find("AIDE") == std::string::npos; }));
  // The first Escape closed the help window and no more. This second one ends the copy.
  tmux_->keys({"Escape"});
  expect_ended_with("0");
  EXPECT_NE(tmux_->format("#{pane_title}"), "T.TXT");
}

// A larger terminal: the screen stands in its middle, with blank margins.
TEST_F(RunInTmux, ALargerTerminalShowsTheScreenCentred) {
  start("", 100, 31);
  const std::string t = tmux_->text();
  const std::string margin(10, ' ');
  for (int r = 0; r < 3; ++r) EXPECT_EQ(row(t, r), "") << t;
  EXPECT_EQ(row(t, 3).rfind(margin + "T.TXT", 0), 0u) << t;
  EXPECT_EQ(row(t, 4).rfind(margin + line_text(1), 0), 0u) << t;
  EXPECT_EQ(row(t, 27).rfind(margin + " " + bottom_bar, 0), 0u) << t;
  tmux_->keys({"F1"});
  ASSERT_TRUE(tmux_->wait_for("AIDE")) << tmux_->text();
  tmux_->keys({"Escape"});
  tmux_->keys({"Escape"});
  expect_ended_with("0");
}

TEST_F(RunInTmux, F10LeavesTheLastScreen) {
  start();
  tmux_->keys({"NPage"});
  ASSERT_TRUE(row_becomes(1, line_text(23)));
  tmux_->keys({"F10"});
  expect_ended_with("0");
  const std::string t = tmux_->text();
  // The screen stays down to the cursor's row 23, then the shell goes on.
  EXPECT_NE(t.find(line_text(23)), std::string::npos) << t;
  EXPECT_NE(t.find(line_text(45) + "\nEXIT=0"), std::string::npos) << t;
  EXPECT_EQ(t.find(bottom_bar), std::string::npos) << t;
}

struct ExitCase {
  const char* name;
  std::vector<std::string> keys;
  std::string status;
};

class Leaving : public RunInTmux, public testing::WithParamInterface<ExitCase> {};

TEST_P(Leaving, GivesTheTerminalBack) {
  start();
  tmux_->keys(GetParam().keys);
  expect_ended_with(GetParam().status);
  // The shell's screen is back, with nothing of the copy on it.
  const std::string t = tmux_->text();
  EXPECT_NE(t.find("SHELL BEFORE"), std::string::npos) << t;
  EXPECT_EQ(t.find("Ligne"), std::string::npos) << t;
}

// Ways out that bring back the shell's screen. F10 and Ctrl-C leave the copy's own screen standing
// and are tested apart.
const ExitCase exit_cases[] = {
    {"escape", {"Escape"}, "0"},
    {"q", {"q"}, "0"},
    {"ctrl_backslash", {"C-\\"}, "0"},
};

INSTANTIATE_TEST_SUITE_P(Ways, Leaving, testing::ValuesIn(exit_cases), case_name);

TEST_F(RunInTmux, CtrlCIsDosBreak) {
  start();
  // Typed as a key, it ends the copy with status 0. SIGINT sent by kill, in signal_cases, must
  // give 130.
  tmux_->keys({"C-c"});
  // DOS's break handling ends the copy where it stood: its screen stays.
  expect_ended_with("0");
  EXPECT_NE(tmux_->text().find(line_text(2)), std::string::npos) << tmux_->text();
  EXPECT_NE(tmux_->text().find(bottom_bar), std::string::npos);
}

struct SignalCase {
  const char* name;
  int signo;
};

class Signals : public RunInTmux, public testing::WithParamInterface<SignalCase> {};

TEST_P(Signals, RestoreTheTerminal) {
  start();
  const int pid = runner_pid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, GetParam().signo), 0);
  // The shell reports a command that died of signal n as 128 + n, for instance 143 for SIGTERM,
  // which is 15. The runner has to restore the terminal and still end with that status.
  expect_ended_with(std::to_string(128 + GetParam().signo));
  EXPECT_NE(tmux_->text().find("SHELL BEFORE"), std::string::npos);
}

// SIGKILL and SIGSTOP have no place here: a process cannot catch them, so it could not restore
// anything.
const SignalCase signal_cases[] = {
    {"term", SIGTERM}, {"hup", SIGHUP}, {"int", SIGINT}, {"quit", SIGQUIT}, {"segv", SIGSEGV},
    {"abrt", SIGABRT}, {"bus", SIGBUS}, {"fpe", SIGFPE}, {"ill", SIGILL},   {"pipe", SIGPIPE},
};

INSTANTIATE_TEST_SUITE_P(Kill, Signals, testing::ValuesIn(signal_cases), case_name);

TEST_F(RunInTmux, StoppedRunnerGivesTheTerminalBackUntilContinued) {
  start();
  const int pid = runner_pid();
  ASSERT_GT(pid, 0);
  tmux_->keys({"NPage"});
  ASSERT_TRUE(row_becomes(1, line_text(23)));
  // SIGTSTP can be caught, which gives the runner the chance to hand the terminal back before it
  // stops.
  ASSERT_EQ(kill(pid, SIGTSTP), 0);
  EXPECT_TRUE(tmux_->wait_until(
      [&](const std::string&) { return tmux_->format("#{alternate_on}") == "0"; }));
  EXPECT_EQ(tmux_->format("#{mouse_any_flag}#{cursor_flag}"), "01");
  ASSERT_EQ(kill(pid, SIGCONT), 0);
  // No key is sent after SIGCONT, so the text can return only if the runner repaints by itself, at
  // the place it had reached.
  EXPECT_TRUE(row_becomes(1, line_text(23))) << tmux_->text();
  EXPECT_EQ(tmux_->format("#{alternate_on}#{mouse_any_flag}#{cursor_flag}"), "110");
  tmux_->keys({"Escape"});
  expect_ended_with("0");
}

TEST_F(RunInTmux, CursorShowsOnlyForTheFileExistsQuestion) {
  start();
  // The first F2 finds no T.TXT in the directory and writes it. That file is what makes the second
  // F2 ask its question.
  tmux_->keys({"F2"});
  ASSERT_TRUE(
      tmux_->wait_until([&](const std::string&) { return fs::exists(dir_.path() / "T.TXT"); }));
  tmux_->keys({"Space"});
  ASSERT_TRUE(row_becomes(10, line_text(10)));
  EXPECT_EQ(tmux_->format("#{cursor_flag}"), "0");
  tmux_->keys({"F2"});
  ASSERT_TRUE(tmux_->wait_for("(O/N)")) << tmux_->text();
  EXPECT_TRUE(tmux_->wait_until(
      [&](const std::string&) { return tmux_->format("#{cursor_flag}") == "1"; }, 5s));
  // tmux counts both from 0, so the cursor is on the same row 10 that was read above.
  EXPECT_EQ(tmux_->format("#{cursor_x},#{cursor_y}"), "50,10");
  tmux_->keys({"n"});
  EXPECT_TRUE(tmux_->wait_until(
      [&](const std::string&) { return tmux_->format("#{cursor_flag}") == "0"; }, 5s));
}

TEST_F(RunInTmux, IdleCopySleeps) {
  start();
  const int pid = runner_pid();
  ASSERT_GT(pid, 0);
  // Reads the process state and the processor time used, user and system together. The name in the
  // second field of stat may itself hold spaces or parentheses, so the fields are counted from the
  // last closing one. After the state, ten fields are skipped to reach the two times.
  auto cpu_ticks = [pid] {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(in)), {});
    std::istringstream fields(s.substr(s.rfind(')') + 2));
    std::string state;
    long skip, user = 0, system = 0;
    fields >> state;
    for (int i = 0; i < 10; ++i) fields >> skip;
    fields >> user >> system;
    return std::pair{state, user + system};
  };
  const auto before = cpu_ticks();
  std::this_thread::sleep_for(1s);
  const auto after = cpu_ticks();
  // S is a sleep that a signal or input can end; a copy polling in a loop would mostly be seen as
  // R.
  EXPECT_EQ(after.first, "S");
  // Blocked on the terminal: no more than a couple of clock ticks in a second.
  EXPECT_LE(after.second - before.second, 2);
}

// The copy in a directory of its own, the user in another that holds an
// unrelated file of the same name.
TEST_F(RunInTmux, F3AndF2WorkInTheCopysOwnDirectory) {
  fs::create_directory(dir_.path() / "A");
  fs::rename(dir_.path() / "T.COM", dir_.path() / "A" / "T.COM");
  // The temporary stream is closed at the end of the statement, so the contents are in the file
  // before the runner starts.
  std::ofstream(dir_.path() / "T.COM") << "an unrelated file";
  const std::string before = TempDir::read(dir_.path() / "A" / "T.COM");
  start("", 80, 25, "xterm-256color", "", "A/T.COM");
  tmux_->keys({"F7"});
  tmux_->keys({"F3"});
  // The file exists from the start, so a change from the bytes read beforehand is the sign that F3
  // has written to it.
  ASSERT_TRUE(tmux_->wait_until(
      [&](const std::string&) { return TempDir::read(dir_.path() / "A" / "T.COM") != before; }));
  tmux_->keys({"F2"});
  ASSERT_TRUE(tmux_->wait_until(
      [&](const std::string&) { return fs::exists(dir_.path() / "A" / "T.TXT"); }));
  tmux_->keys({"Space"});
  ASSERT_TRUE(row_becomes(10, line_text(10))) << tmux_->text();
  tmux_->keys({"Escape"});
  expect_ended_with("0");
  EXPECT_EQ(TempDir::read(dir_.path() / "T.COM"), "an unrelated file");
  EXPECT_FALSE(fs::exists(dir_.path() / "T.TXT"));
}

// Keys that did nothing for a reason the screen cannot show are explained
// once the terminal is the shell's again.
TEST_F(RunInTmux, F3OfARenamedCopyAndF4WithoutAPrinterAreExplainedAfterTheRun) {
  fs::rename(dir_.path() / "T.COM", dir_.path() / "LICENSE.COM");
  const std::string before = TempDir::read(dir_.path() / "LICENSE.COM");
  // The F3 message is nearly 190 characters long, and at 200 columns it stays on one row and can
  // be found unbroken. The screen is then centred with (200 - 80) / 2 = 60 blank columns, the
  // margin expected below.
  start("", 200, 25, "xterm-256color", "", "LICENSE.COM");
  tmux_->keys({"F7"});
  tmux_->keys({"F3"});
  tmux_->keys({"F4"});
  ASSERT_TRUE(tmux_->wait_for("IMPRIMANTE NON PRETE")) << tmux_->text();
  tmux_->keys({"Escape"});
  ASSERT_TRUE(row_becomes(1, std::string(60, ' ') + line_text(1))) << tmux_->text();
  // The Escape before this one took away the printer message; this one leaves the copy.
  tmux_->keys({"Escape"});
  expect_ended_with("0");
  EXPECT_EQ(TempDir::read(dir_.path() / "LICENSE.COM"), before);
  const std::string t = tmux_->text();
  EXPECT_NE(t.find("mirald run: F3 saved nothing: F3 saves the colours into T.COM (the name it "
                   "keeps for itself), not into LICENSE.COM: `mirald rename LICENSE.COM "
                   "LICENSE.COM` makes it save into its own file\n"),
            std::string::npos)
      << t;
  EXPECT_NE(t.find("mirald run: F4 found no printer ready: --printer FILE or --print-command "
                   "\"CMD ARGS\" gives it one\nEXIT=0"),
            std::string::npos)
      << t;
}

// A print command that talks and fails: nothing of it on the copy's
// screen, its last lines and the failure after the run, and status 1.
TEST_F(RunInTmux, AChattyFailingPrintCommandIsReportedAfterTheRun) {
  // The script reads the whole job first, so the runner is not left writing into a closed pipe. It
  // then puts one line on each output stream, as both must be collected for the report.
  std::ofstream(dir_.path() / "lpr")
      << "#!/bin/sh\ncat >/dev/null\necho 'spooling the job'\n"
         "echo 'lpr: Error - no default destination available.' >&2\nexit 1\n";
  fs::permissions(dir_.path() / "lpr", fs::perms::owner_all);
  // The report's first line has 85 characters, too many for 80 columns. At 120 the screen gets a
  // margin of 20.
  start("--print-command ./lpr", 120);
  tmux_->keys({"F4"});
  // Nothing on the screen tells when the command has finished, so a fixed pause gives its output
  // time to show up if it were going to.
  std::this_thread::sleep_for(500ms);
  tmux_->keys({"Down"});
  ASSERT_TRUE(row_becomes(1, std::string(20, ' ') + line_text(2))) << tmux_->text();
  EXPECT_EQ(tmux_->text().find("lpr"), std::string::npos) << tmux_->text();
  EXPECT_EQ(tmux_->text().find("spooling"), std::string::npos) << tmux_->text();
  tmux_->keys({"Escape"});
  // Escape alone would give 0; the failed print job turns the status into 1.
  expect_ended_with("1");
  const std::string t = tmux_->text();
  EXPECT_NE(t.find("mirald run: the print command ./lpr failed with the printer job: exited with "
                   "status 1\n  spooling the job\n"
                   "  lpr: Error - no default destination available.\nEXIT=1"),
            std::string::npos)
      << t;
}

// The copy is drawn on the terminal, never into the file or pipe.
struct RedirectCase {
  const char* name;
  const char* after;
  const char* status;
};

class Redirected : public RunInTmux, public testing::WithParamInterface<RedirectCase> {};

TEST_P(Redirected, OutputStillDrawsOnTheTerminal) {
  start("", 80, 25, "xterm-256color", GetParam().after);
  tmux_->keys({"NPage"});
  ASSERT_TRUE(row_becomes(1, line_text(23))) << tmux_->text();
  tmux_->keys({"Escape"});
  expect_ended_with(GetParam().status);
  EXPECT_EQ(TempDir::read(dir_.path() / "out.txt"), "");
}

// In the pipe case the shell reports the status of head, the last command of the pipeline, not the
// runner's. head would pass on the first byte it got, so an empty out.txt shows that nothing was
// written to the pipe.
const RedirectCase redirect_cases[] = {
    {"into_a_file", " > out.txt", "0"},
    {"into_a_pipe_that_closes", " | head -c 1 > out.txt", "0"},
    {"input_from_a_file", " < /dev/null > out.txt", "0"},
};

INSTANTIATE_TEST_SUITE_P(Ways, Redirected, testing::ValuesIn(redirect_cases), case_name);

TEST_F(RunInTmux, WithoutAnyTerminalTheRunnerRefuses) {
  // Redirecting the three streams is not enough, since the runner could still reach the pane
  // through /dev/tty. setsid starts it in a new session without a controlling terminal, and -w
  // waits for it and passes its status on. start() would wait for a bottom bar that does not come.
  tmux_ =
      std::make_unique<TmuxSession>(dir_.path(), 80, 25,
                                    "setsid -w '" MIRALD_BINARY
                                    "' T.COM > out.txt 2> err.txt < /dev/null; echo \"EXIT=$?\"; "
                                    "exec sleep 600");
  ASSERT_TRUE(tmux_->wait_for("EXIT=")) << tmux_->text();
  EXPECT_NE(tmux_->text().find("EXIT=2"), std::string::npos) << tmux_->text();
  EXPECT_EQ(TempDir::read(dir_.path() / "out.txt"), "");
  EXPECT_NE(TempDir::read(dir_.path() / "err.txt").find("not a terminal"), std::string::npos)
      << TempDir::read(dir_.path() / "err.txt");
}

// Ctrl-Z in an interactive shell: the job stops with the terminal given
// back, and fg draws the copy again where it was.
TEST_F(RunInTmux, CtrlZSuspendsAndFgRepaints) {
  // An interactive bash is needed for job control. Without its startup files the prompt stays as
  // set here, so the wait for the dollar sign can rely on it.
  tmux_ = std::make_unique<TmuxSession>(dir_.path(), 80, 25,
                                        "PS1='$ ' exec bash --norc --noprofile -i");
  ASSERT_TRUE(tmux_->wait_for("$")) << tmux_->text();
  tmux_->keys({"stty -a > stty.before; TERM=xterm-256color '" MIRALD_BINARY "' T.COM", "Enter"});
  ASSERT_TRUE(tmux_->wait_for(bottom_bar)) << tmux_->text();
  tmux_->keys({"NPage"});
  ASSERT_TRUE(row_becomes(1, line_text(23)));
  tmux_->keys({"C-z"});
  ASSERT_TRUE(tmux_->wait_for("Stopped")) << tmux_->text();
  EXPECT_EQ(tmux_->format("#{alternate_on}#{mouse_button_flag}#{cursor_flag}"), "001");
  // Typed at the same shell as the first stty, so both files show the modes that a command of this
  // shell starts with.
  tmux_->keys({"stty -a > stty.stopped", "Enter"});
  ASSERT_TRUE(tmux_->wait_until(
      [&](const std::string&) { return !TempDir::read(dir_.path() / "stty.stopped").empty(); }));
  EXPECT_EQ(TempDir::read(dir_.path() / "stty.stopped"),
            TempDir::read(dir_.path() / "stty.before"));
  tmux_->keys({"fg", "Enter"});
  ASSERT_TRUE(row_becomes(1, line_text(23))) << tmux_->text();
  EXPECT_TRUE(tmux_->wait_until(
      [&](const std::string&) { return tmux_->format("#{alternate_on}") == "1"; }));
  // The command line prints no EXIT= here, so leaving the alternate screen is taken as the end of
  // the copy.
  tmux_->keys({"Escape"});
  EXPECT_TRUE(tmux_->wait_until(
      [&](const std::string&) { return tmux_->format("#{alternate_on}") == "0"; }));
}

// A copy that never waits for input: after two seconds the runner says so
// on the screen's edge, with the way out.
TEST_F(RunInTmux, ABusyCopyIsSaidToBeBusy) {
  std::fstream copy(dir_.path() / "T.COM", std::ios::in | std::ios::out | std::ios::binary);
  char jump[3];
  copy.read(jump, 3);
  // Takes for granted that the copy opens with a three-byte near jump: an opcode and a signed
  // 16-bit distance, low byte first, counted from the byte after it. With distance bytes 10 02 the
  // target is 3 + 0x0210 = 0x213 in the file. The casts to uint8_t keep a byte of 0x80 or more
  // from spreading its sign into the high half.
  const auto start_at = static_cast<std::streamoff>(
      3 + static_cast<std::int16_t>(static_cast<std::uint8_t>(jump[1]) |
                                    static_cast<std::uint8_t>(jump[2]) << 8));
  // The seek is needed for the position and also because a file stream must be repositioned
  // between reading and writing.
  copy.seekp(start_at);
  copy.write("\xEB\xFE", 2);  // jmp $
  copy.close();
  // start() is not used because it waits for the bottom bar, and a copy that loops from its first
  // steps does not draw one.
  tmux_ = std::make_unique<TmuxSession>(dir_.path(), 80, 25,
                                        "TERM=xterm-256color '" MIRALD_BINARY
                                        "' T.COM; echo \"EXIT=$?\"; exec sleep 600");
  ASSERT_TRUE(tmux_->wait_for("The copy is busy; Ctrl-\\ leaves")) << tmux_->text();
  // The looping copy reads no keys, so it must be the runner itself that acts on this one, and it
  // still ends with status 0.
  tmux_->keys({"C-\\"});
  ASSERT_TRUE(tmux_->wait_for("EXIT=0")) << tmux_->text();
}

}  // namespace
}  // namespace mirald::test
