// The pop-up windows on a real copy: every cell of each window and of its
// shadow, what the next repaint leaves, and which keys and mouse buttons
// close the help window.
#include <gtest/gtest.h>
#include <iconv.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/program/copy_run.h"
#include "tests/support/case_name.h"

namespace mirald::test {
namespace {

using test::PrintTo;

std::string to_cp437(const std::string& utf8) {
  iconv_t cd = iconv_open("CP437", "UTF-8");
  std::string in = utf8, out(utf8.size(), '\0');
  char* src = in.data();
  char* dst = out.data();
  std::size_t src_left = in.size(), dst_left = out.size();
  const std::size_t done = iconv(cd, &src, &src_left, &dst, &dst_left);
  iconv_close(cd);
  if (done == static_cast<std::size_t>(-1)) ADD_FAILURE() << "not code page 437: " << utf8;
  out.resize(out.size() - dst_left);
  return out;
}

// Lines of 80 different printable characters, so that every cell under a
// shadow has a character of its own to keep.
std::string busy_lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    for (int c = 0; c < 80; ++c) text += static_cast<char>(0x21 + (i * 7 + c) % 94);
    text += "\r\n";
  }
  return text;
}

const std::string busy_text = busy_lines(60);

Video::Screen screen_of(CopyRun& run) { return run.pc().video().screen(); }

struct Window {
  int top, left, rows, width;
  std::uint8_t attr;
  std::vector<std::string> text;  // UTF-8, one string a row
};

// Every cell of the screen: the window's text in its attribute, the shadow
// in 0x07 over the characters that were there, everything else as before.
void expect_window_over(const Video::Screen& before, const Video::Screen& now, const Window& w) {
  std::string cells;
  for (const auto& row : w.text) cells += to_cp437(row);
  ASSERT_EQ(cells.size(), std::size_t(w.rows * w.width));
  int wrong = 0;
  for (int r = 0; r < Video::rows; ++r) {
    for (int c = 0; c < Video::columns; ++c) {
      const int at = (r * Video::columns + c) * 2;
      const bool inside = r >= w.top && r < w.top + w.rows && c >= w.left && c < w.left + w.width;
      const bool shadow = !inside && r > w.top && r <= w.top + w.rows && c >= w.left + 2 &&
                          c < w.left + w.width + 2;
      std::uint8_t ch = before[at], attr = before[at + 1];
      if (inside) {
        ch = static_cast<std::uint8_t>(cells[(r - w.top) * w.width + c - w.left]);
        attr = w.attr;
      } else if (shadow) {
        attr = 0x07;
      }
      if ((now[at] != ch || now[at + 1] != attr) && ++wrong <= 5)
        ADD_FAILURE() << "cell (" << r << ", " << c << ") holds " << int(now[at]) << "/"
                      << int(now[at + 1]) << ", not " << int(ch) << "/" << int(attr);
    }
  }
  EXPECT_EQ(wrong, 0);
}

const Window help_window{
    2,
    20,
    20,
    43,
    0x6B,
    {"╔══════════════════ AIDE ═════════════════╗", "║ MIRALD v 2.01                           ║",
     "║                                         ║", "║ HOME ^PgUp      début de fichier        ║",
     "║ END  ^PgDn      fin de fichier          ║", "║ PgDn            page suivante           ║",
     "║ PgUp            page précédente         ║", "║ Up              ligne précédente        ║",
     "║ Down            ligne suivante          ║", "║ H or ? F1       Aide                    ║",
     "║ F2              Extraction du Texte     ║", "║ F3              Sauve les Couleurs      ║",
     "║ F4              Impression du Texte     ║", "║ F5 & F6         Couleur Barre           ║",
     "║ F7 & F8         Couleur Texte           ║", "║                                         ║",
     "║                                         ║", "║ F10             Sortie Sans Cls Ecran   ║",
     "║ ESC             Sortie & Cls Ecran      ║", "╚═══════< Appuyez sur une touche >════════╝"}};

struct WindowCase {
  const char* name;
  const char* script;
  bool text_file_exists;
  void (*prepare)(Pc&);
  Window window;
};

class WindowCells : public testing::TestWithParam<WindowCase> {};

TEST_P(WindowCells, DrawsTheTextAndTheShadowOverTheTextRows) {
  const auto& c = GetParam();
  RunSetup setup;
  setup.prepare = c.prepare;
  CopyRun run(busy_text, "", setup);
  if (c.text_file_exists) std::ofstream(run.dir() / "TEST.TXT") << "old";
  const auto before = screen_of(run);
  run.more(c.script);
  ASSERT_FALSE(run.ended());
  expect_window_over(before, screen_of(run), c.window);
}

void no_fault(Pc&) {}
void creates_fail(Pc& pc) { pc.files().fail_creates(true); }
void printer_selected(Pc& pc) { pc.printer().set_selected(true); }

INSTANTIATE_TEST_SUITE_P(
    Windows, WindowCells,
    testing::Values(WindowCase{"help", "F1", false, no_fault, help_window},
                    WindowCase{"help_by_h", "h", false, no_fault, help_window},
                    WindowCase{"help_by_question_mark", "?", false, no_fault, help_window},
                    WindowCase{
                        "file_exists",
                        "F2",
                        true,
                        no_fault,
                        {8,
                         25,
                         4,
                         30,
                         0x6B,
                         {"╔═════ ECRITURE FICHIER ═════╗", "║ Le fichier existe déjà     ║",
                          "║ voulez vous continuer:     ║", "╚═════< Réponse  (O/N) >═════╝"}}},
                    WindowCase{"ready",
                               "F2",
                               false,
                               no_fault,
                               {8,
                                25,
                                3,
                                30,
                                0x6B,
                                {"╔════════════════════════════╗", "║ LE FICHIER TEXTE EST PRET  ║",
                                 "╚═< Appuyez sur une touche >═╝"}}},
                    WindowCase{"write_error",
                               "F2",
                               false,
                               creates_fail,
                               {9,
                                25,
                                3,
                                30,
                                0xCE,
                                {"╔════════════════════════════╗", "║     ERREUR EN ECRITURE     ║",
                                 "╚═< Appuyez sur une touche >═╝"}}},
                    WindowCase{"printer_not_ready",
                               "F4",
                               false,
                               no_fault,
                               {9,
                                25,
                                3,
                                30,
                                0xCE,
                                {"╔════════════════════════════╗", "║    IMPRIMANTE NON PRETE    ║",
                                 "╚═< Appuyez sur une touche >═╝"}}}),
    case_name);

TEST(Windows, ThePrinterWindowIsNotShownForASelectedPrinter) {
  RunSetup setup;
  setup.prepare = printer_selected;
  CopyRun run(busy_text, "", setup);
  const auto before = screen_of(run);
  run.more("F4");
  EXPECT_EQ(screen_of(run), before);
}

// The help window, opened and then closed in one run, against a run that
// never opened it.
class HelpWindow : public testing::Test {
 protected:
  bool help_shown(const CopyRun& run) const {
    return run.row(2).substr(20, 43) == to_cp437(help_window.text[0]) &&
           run.row(21).substr(20, 43) == to_cp437(help_window.text[19]);
  }
  Video::Screen untouched(RunSetup setup = {}) {
    CopyRun plain(busy_text, "", setup);
    return screen_of(plain);
  }
};

TEST_F(HelpWindow, TheNextRepaintLeavesNoTrace) {
  CopyRun run(busy_text, "F1");
  ASSERT_TRUE(help_shown(run));
  run.more("x");
  EXPECT_EQ(screen_of(run), untouched());
  EXPECT_EQ(run.cursor(), (Cursor{25, 0}));
}

struct ClosingKey {
  const char* name;
  const char* key;
};

class HelpClosingKey : public HelpWindow, public testing::WithParamInterface<ClosingKey> {};

// The key is consumed by the wait: it neither ends the program nor runs
// its own command afterwards.
TEST_P(HelpClosingKey, OnlyClosesTheWindow) {
  CopyRun run(busy_text, "F1");
  ASSERT_TRUE(help_shown(run));
  run.more(GetParam().key);
  EXPECT_FALSE(run.ended());
  EXPECT_EQ(screen_of(run), untouched());
  EXPECT_EQ(run.top_line(), 1);
  EXPECT_FALSE(run.has_file("TEST.TXT"));
  EXPECT_TRUE(run.pc().printer().taken().empty());
  run.more("Esc");
  EXPECT_TRUE(run.ended());
}

INSTANTIATE_TEST_SUITE_P(Keys, HelpClosingKey,
                         testing::Values(ClosingKey{"esc", "Esc"}, ClosingKey{"Q", "Q"},
                                         ClosingKey{"q", "q"}, ClosingKey{"f10", "F10"},
                                         ClosingKey{"f2", "F2"}, ClosingKey{"f4", "F4"},
                                         ClosingKey{"pgdn", "PgDn"}, ClosingKey{"end", "End"},
                                         ClosingKey{"f1", "F1"}),
                         case_name);

struct SideClick {
  const char* name;
  const char* before;  // moves the view away from the top first
  const char* click;
  int top_line_after;
};

class HelpSideClick : public HelpWindow, public testing::WithParamInterface<SideClick> {};

// The wait looks at the middle button only; the side button's release
// stays counted for the next poll, which pages.
TEST_P(HelpSideClick, LeavesTheWindowOpenAndPagesOnceItIsClosed) {
  const auto& c = GetParam();
  CopyRun run(busy_text, c.before);
  run.more(std::string("F1 ") + c.click);
  EXPECT_TRUE(help_shown(run));
  run.more("x");
  EXPECT_FALSE(help_shown(run));
  EXPECT_EQ(run.top_line(), c.top_line_after);
}

INSTANTIATE_TEST_SUITE_P(Buttons, HelpSideClick,
                         testing::Values(SideClick{"left", "PgDn", "click:left", 1},
                                         SideClick{"right", "", "click:right", 23}),
                         case_name);

TEST_F(HelpWindow, AMiddleClickClosesIt) {
  CopyRun run(busy_text, "F1");
  run.more("click:middle");
  EXPECT_EQ(screen_of(run), untouched());
}

struct PendingReleases {
  int count;
  bool closes_at_once;
};

std::string label(const PendingReleases& p) { return "Releases" + std::to_string(p.count); }

class HelpPendingReleases : public HelpWindow,
                            public testing::WithParamInterface<PendingReleases> {};

// Middle releases made before the window opens are still counted by the
// driver: exactly one ends the wait at its first query, more are cleared.
TEST_P(HelpPendingReleases, CountOnlyWhenThereIsExactlyOne) {
  const auto& c = GetParam();
  std::string script;
  for (int i = 0; i < c.count; ++i) script += "click:middle ";
  CopyRun run(busy_text, script + "F1");
  EXPECT_EQ(help_shown(run), !c.closes_at_once);
  if (c.closes_at_once) {
    EXPECT_EQ(screen_of(run), untouched());
  }
  run.more("click:middle");
  EXPECT_FALSE(help_shown(run));
  EXPECT_FALSE(run.ended());
}

INSTANTIATE_TEST_SUITE_P(Counts, HelpPendingReleases,
                         testing::Values(PendingReleases{1, true}, PendingReleases{2, false},
                                         PendingReleases{3, false}),
                         label_name);

// A chord held keeps the program busy with go_top and never waiting, so
// the whole chord is made within one wait: its left release pages up, its
// middle release is left pending for the help window.
TEST_F(HelpWindow, TheReleaseThatEndsALeftAndMiddleChordClosesItAtOnce) {
  CopyRun run(busy_text, "PgDn");
  ASSERT_EQ(run.top_line(), 23);
  auto& mouse = run.pc().mouse();
  mouse.press(Button::left);
  mouse.press(Button::middle);
  mouse.release(Button::left);
  mouse.release(Button::middle);
  run.more("F1");
  EXPECT_EQ(run.top_line(), 1);
  EXPECT_FALSE(help_shown(run));
}

TEST_F(HelpWindow, TheMiddleButtonHeldAloneOpensItAndItsReleaseClosesIt) {
  CopyRun run(busy_text, "press:middle");
  EXPECT_TRUE(help_shown(run));
  run.more("release:middle");
  EXPECT_FALSE(run.ended());
  EXPECT_EQ(screen_of(run), untouched());
}

struct NoMouse {
  const char* name;
  bool driver;       // the PC answers INT 33h
  bool copy_stores;  // the copy's own mouse switch
};

class HelpWithoutMouse : public HelpWindow, public testing::WithParamInterface<NoMouse> {};

TEST_P(HelpWithoutMouse, OnlyAKeyClosesIt) {
  RunSetup setup;
  setup.pc.mouse = GetParam().driver;
  setup.copy.mouse = GetParam().copy_stores;
  CopyRun run(busy_text, "press:middle release:middle F1", setup);
  ASSERT_TRUE(help_shown(run));
  run.more("click:middle press:middle release:middle");
  EXPECT_TRUE(help_shown(run));
  run.more("Esc");
  EXPECT_FALSE(run.ended());
  EXPECT_EQ(screen_of(run), untouched(setup));
}

INSTANTIATE_TEST_SUITE_P(Mice, HelpWithoutMouse,
                         testing::Values(NoMouse{"no_driver", false, true},
                                         NoMouse{"copy_without_mouse", true, false}),
                         case_name);

// DOS's break handling runs in the status query that the wait makes with a
// mouse; without one, the wait reads the BIOS alone and Ctrl-C is a key.
struct BreakCase {
  const char* name;
  const char* key;
  bool mouse;
  bool ends;
};

class HelpBreak : public HelpWindow, public testing::WithParamInterface<BreakCase> {};

TEST_P(HelpBreak, EndsTheProgramOnlyThroughDos) {
  const auto& c = GetParam();
  RunSetup setup;
  setup.pc.mouse = c.mouse;
  CopyRun run(busy_text, "F1", setup);
  ASSERT_TRUE(help_shown(run));
  run.more(c.key);
  EXPECT_EQ(run.ended(), c.ends);
  // Either way nothing is drawn: an ended program leaves the help window.
  EXPECT_EQ(help_shown(run), c.ends);
}

INSTANTIATE_TEST_SUITE_P(Keys, HelpBreak,
                         testing::Values(BreakCase{"ctrl_c_with_mouse", "C-c", true, true},
                                         BreakCase{"ctrl_break_with_mouse", "C-Break", true, true},
                                         BreakCase{"ctrl_c_without_mouse", "C-c", false, false}),
                         case_name);

}  // namespace
}  // namespace mirald::test
