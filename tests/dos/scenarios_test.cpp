// Every scenario runs a copy on real DOS (DOSBox) and on the emulated PC
// (`mirald shot`); both must leave the same screen, cursor and files.
#include <gtest/gtest.h>

#include <stdexcept>

#include "program/core/image_layout.h"
#include "tests/dos/copy_scenario.h"
#include "tests/dos/scenario_texts.h"
#include "tests/dos/tools_under_test.h"

namespace mirald::test {

// Test names and failure messages show the scenario by its name.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

namespace {

// The end of the text has to close this line, as no line feed does.
const std::string no_line_feed = "Une seule ligne, sans fin de ligne";
// Lines at and past the right edge, and TABs where they fall short of it,
// straddle it or lie past it.
const std::string edge_text = [] {
  std::string t;
  // Lengths on both sides of the 80-column edge: 79 leaves one column free, 80 fills the row, 81
  // and 82 pass it by one and two, and 200 goes far beyond.
  for (int length : {79, 80, 81, 82, 200})
    t += std::string(static_cast<std::size_t>(length), 'x') + "\n";
  t += "\tune tabulation\n\t\tdeux tabulations\n";
  // After 76 to 78 letters the TAB itself still starts on the screen, in columns 76 to 78. After
  // 80 or 81 it starts beyond the last column, which is 79.
  for (int before : {76, 77, 78, 80, 81})
    t += std::string(static_cast<std::size_t>(before), 'y') + "\tz\n";
  // Each accented letter and sign here has a code in code page 437, é being 0x82 for example.
  t += "accents : é à ç ù ê ô î ï ü ß £ ¥ ½ ±\n";
  return t;
}();

// A line past the right edge on the last text row, and on the row above it.
const std::string long_line_low =
    numbered_lines(22) + std::string(200, 'w') + "\n" + numbered_lines(30);
// Control bytes take a column and leave no cell; taken as code page 437 bytes.
const std::string control_bytes =
    "a\x01b\x1b"
    "c\x7f"
    "d\xff"
    "e\x0c"
    "f\r\nab\rcd\r\n\x1a\r\nfin\n";
// Differs from every text made into a copy, so the file's bytes tell whether it was kept or
// replaced.
const std::string old_text = "ancien fichier\r\n";

// The fields go by position: name, text, make options, keys, mono, then files already on the
// drive. The name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores. A script may hold at most max_keys keys, the closing F10 included.
std::vector<Scenario> scenarios() {
  // QUILO.TXT is the name a copy extracts to by default. Placing old_text under it beforehand
  // makes F2 ask before it writes: in ExistingReplacedOnO, "o" agrees, Enter closes the window
  // that follows, and F10 leaves.
  return {
      {"FirstPage", long_text, {}, {"F10"}},
      {"PageDown", long_text, {}, {"PgDn", "F10"}},
      {"End", long_text, {}, {"End", "F10"}},
      {"EndThenHome", long_text, {}, {"End", "Home", "F10"}},
      {"CtrlKeys", long_text, {}, {"C-PgDn", "Up", "C-PgUp", "Down", "C-Home", "F10"}},
      {"UpDownPgUpBack",
       long_text,
       {},
       {"PgDn", "PgDn", "PgDn", "Down", "Down", "Up", "PgUp", "n", "p", "N", "F10"}},
      {"UpAtTheTop", long_text, {}, {"Up", "PgUp", "p", "F10"}},
      {"DownPastTheEnd", long_text, {}, {"End", "Down", "PgDn", "n", "F10"}},
      {"FiveLines", five_lines, {}, {"F10"}},
      {"FiveLinesCannotMove", five_lines, {}, {"PgDn", "End", "Down", "F10"}},
      {"NoLineFeed", no_line_feed, {}, {"F10"}},
      {"NoLineFeedCannotMove", no_line_feed, {}, {"End", "PgDn", "F10"}},
      {"EdgesAndTabs", edge_text, {}, {"F10"}},
      {"LongLineOnTheLastRow", long_line_low, {}, {"F10"}},
      {"LongLineOnTheRowAbove", long_line_low, {}, {"Down", "F10"}},
      {"ControlBytes", control_bytes, {"--cp437"}, {"F10"}},
      {"LastLineWithoutLineFeed", long_text + "fin sans saut", {}, {"End", "F10"}},
      {"HelpClosedByEsc", long_text, {}, {"F1", "Esc", "F10"}},
      {"HelpClosedByAKey", long_text, {}, {"PgDn", "h", "Enter", "?", "x", "F10"}},
      {"BarForeground", long_text, {}, {"F5", "F10"}},
      {"BarBackground", long_text, {}, {"F6", "F6", "F10"}},
      {"TextForeground", long_text, {}, {"F7", "F7", "F7", "F10"}},
      {"TextBackground", long_text, {}, {"F8", "F10"}},
      {"ColoursRoundTheCycle",
       long_text,
       {},
       {"F5", "F5", "F5", "F5", "F5", "F5", "F5", "F5", "F5", "F5", "F5", "F5", "F5", "F5", "F10"}},
      {"RedrawBars", long_text, {}, {"F5", "F7", "F9", "F10"}},
      {"ColoursSaved", long_text, {}, {"F5", "F6", "F7", "F8", "F8", "F3", "F10"}},
      {"ColoursOfTheCopySaved",
       long_text,
       {"--text-colours", "yellow,blue", "--bar-colours", "black,cyan"},
       {"F7", "F3", "F10"}},
      {"ExtractNewFile", long_text, {}, {"F2", "Enter", "F10"}},
      {"TwelveCharacterName", five_lines, {"--text-name", "ABCDEFGH.TXT"}, {"F2", "x", "F10"}},
      {"ColoursFromSettings",
       long_text,
       {"--settings", "1E70010E0700"},
       {"F6", "F8", "F5", "F7", "F3", "F10"}},
      {"ExtractTwiceAnswerN", long_text, {}, {"F2", "Enter", "F2", "N", "F10"}},
      {"ExistingKeptOnN", five_lines, {}, {"F2", "n", "F10"}, false, {{"QUILO.TXT", old_text}}},
      {"ExistingReplacedOnO",
       five_lines,
       {},
       {"F2", "o", "Enter", "F10"},
       false,
       {{"QUILO.TXT", old_text}}},
      {"QuestionIgnoresOtherKeys",
       five_lines,
       {},
       {"F2", "End", "x", "Esc", "O", "Space", "F10"},
       false,
       {{"QUILO.TXT", old_text}}},
      // DOSBox has no printer: the not-ready window, closed by any key.
      {"PrinterNotReady", long_text, {}, {"F4", "x", "F10"}},
      {"PrinterNotReadyClosedByEsc", long_text, {}, {"PgDn", "F4", "Esc", "F10"}},
      {"EscClears", long_text, {}, {"PgDn", "Esc"}},
      {"QClears", long_text, {}, {"q"}},
      {"UnlistedKeysThenPgDn", long_text, {}, {"z", "Left", "Ins", "PgDn", "F10"}},
      {"UnlistedKeyThenEsc", long_text, {}, {"k", "Esc"}},
      {"NoMouse", long_text, {"--no-mouse"}, {"PgDn", "Down", "F10"}},
      // Without a final exit the screen is taken when the program next asks
      // for a key: the whole frame, or the window or question it waits on.
      {"Frame", long_text, {}, {}},
      {"FrameOfFiveLines", five_lines, {}, {}},
      {"FrameAfterEnd", long_text, {}, {"End"}},
      {"HelpOpen", long_text, {}, {"F1"}},
      {"HelpOpenByH", long_text, {}, {"PgDn", "h"}},
      {"HelpOpenByQuestionMark", five_lines, {}, {"?"}},
      {"ReadyWindow", long_text, {}, {"F2"}},
      {"ExistsQuestion", five_lines, {}, {"F2"}, false, {{"QUILO.TXT", old_text}}},
      {"ExistsQuestionAfterOtherKeys",
       five_lines,
       {},
       {"F2", "x", "End", "Enter"},
       false,
       {{"QUILO.TXT", old_text}}},
      {"ReadyWindowOverTheQuestion", five_lines, {}, {"F2", "o"}, false, {{"QUILO.TXT", old_text}}},
      {"AnswerN", five_lines, {}, {"F2", "n"}, false, {{"QUILO.TXT", old_text}}},
      {"PrinterWindow", long_text, {}, {"F4"}},
      {"BarColoursOnBothBars", long_text, {}, {"F5", "F6", "F6"}},
      {"TextColours", long_text, {}, {"F7", "F8", "F8"}},
      {"RedrawBarsAfterColours", long_text, {}, {"F5", "F9"}},
      {"SavedColoursWaiting", five_lines, {}, {"F6", "F3"}},
      {"UnlistedKeyWaitsForTheNext", long_text, {}, {"z"}},
      {"MonoFrame", long_text, {}, {}, true},
      {"MonoHelp", long_text, {}, {"F1"}, true},
      {"MonoQuestion", five_lines, {}, {"F2"}, true, {{"QUILO.TXT", old_text}}},
      {"MonoFirstPage", long_text, {}, {"F10"}, true},
      {"MonoPageDownAndColours", long_text, {}, {"PgDn", "F7", "F5", "F10"}, true},
      {"MonoEsc", long_text, {}, {"Esc"}, true},
  };
}

// Needs the tools for both sides, since a scenario means nothing with only one of them run.
// Missing tools skip the test instead of failing it.
class CopyScenario : public ::testing::TestWithParam<Scenario> {
 protected:
  void SetUp() override {
    if (auto missing = copy_tools_missing()) GTEST_SKIP() << *missing;
  }
};

// run_scenario does both runs and the comparison. Its differences text is empty when they agree
// and otherwise becomes the failure message.
TEST_P(CopyScenario, DosboxAndTheEmulatedPcAgree) {
  const Outcome outcome = run_scenario(GetParam(), tools_under_test());
  EXPECT_EQ(outcome.differences, "");
}

INSTANTIATE_TEST_SUITE_P(Copies, CopyScenario, ::testing::ValuesIn(scenarios()),
                         [](const auto& info) { return info.param.name; });

// What real DOS shows for some scenarios, so that agreement on a wrong
// picture does not pass.
class RealDos : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto missing = copy_tools_missing()) GTEST_SKIP() << *missing;
  }
  // Both sides run here too, but the tests below look only at the DOSBox result and the copy it
  // started from.
  static Outcome run(const Scenario& s) { return run_scenario(s, tools_under_test()); }
  // Keeps the raw code page 437 bytes, so expected strings must spell accents as escapes. On a
  // blank row find_last_not_of gives npos, and adding 1 wraps it to 0, which yields an empty
  // string.
  static std::string row_text(const EndState& s, int row) {
    std::string out;
    for (int column = 0; column < 80; ++column)
      out += static_cast<char>(s.screen[static_cast<std::size_t>((row * 80 + column) * 2)]);
    return out.substr(0, out.find_last_not_of(' ') + 1);
  }
};

TEST_F(RealDos, PageDownShowsTheLine23Down) {
  const Outcome o = run({"PageDown", long_text, {}, {"PgDn", "F10"}});
  EXPECT_EQ(row_text(o.dosbox, 1), "Ligne 23 : texte de d\x82monstration, page 2");
  EXPECT_EQ(o.dosbox.cursor, (Cursor{23, 0}));
}

TEST_F(RealDos, EscLeavesABlankScreenWithTheCursorAtTheTop) {
  const Outcome o = run({"Esc", long_text, {}, {"Esc"}});
  // Steps by two to visit each cell once, character and attribute together. The assertions stop at
  // the first wrong cell, where expectations could report thousands.
  for (std::size_t i = 0; i < o.dosbox.screen.size(); i += 2) {
    ASSERT_EQ(o.dosbox.screen[i], ' ') << "cell " << i / 2;
    ASSERT_EQ(o.dosbox.screen[i + 1], 0x07) << "cell " << i / 2;
  }
  EXPECT_EQ(o.dosbox.cursor, (Cursor{0, 0}));
}

TEST_F(RealDos, ExtractionWritesTheTextAsStored) {
  const Outcome o = run({"Extract", five_lines, {}, {"F2", "Enter", "F10"}});
  // Must stop the test when the file is absent, because at() below would throw.
  ASSERT_TRUE(o.dosbox.files.contains("QUILO.TXT"));
  // The copy was made from text with bare line feeds, but it stores and writes each line end as CR
  // LF.
  EXPECT_EQ(o.dosbox.files.at("QUILO.TXT"), "un\r\ndeux\r\ntrois\r\nquatre\r\ncinq\r\n");
}

// F5 and F7 change a bar colour and a text colour, and F3 writes them into the program's own file.
// Comparing that file with the copy as made shows whether the save touched anything else.
TEST_F(RealDos, SavingChangesOnlyTheColourBytesOfTheProgramFile) {
  const Outcome o = run({"Save", five_lines, {}, {"F5", "F7", "F3", "F10"}});
  const std::string& after = o.dosbox.files.at(copy_name);
  // Has to come before the loop, which uses one index for both strings and would read past the end
  // of a shorter copy.
  ASSERT_EQ(after.size(), o.copy.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    // The colour bytes are the half-open range from text_attr up to, but not including, text_attr
    // + colour_count.
    const bool colour = i >= image::text_attr && i < image::text_attr + image::colour_count;
    if (!colour) {
      ASSERT_EQ(after[i], o.copy[i]) << "offset " << i;
    }
  }
  // Without this check the test would also pass if F3 had written nothing at all.
  EXPECT_NE(after.substr(image::text_attr, image::colour_count),
            o.copy.substr(image::text_attr, image::colour_count));
}

TEST_F(RealDos, MonoDrawsInTheMonochromeBuffer) {
  // The fifth field selects the monochrome run. The cursor and colours are left to the comparison
  // scenarios; here only the mode and the first two rows count.
  const Outcome o = run({"Mono", five_lines, {}, {"F10"}, true});
  EXPECT_EQ(o.dosbox.mode, 7);
  // The top bar starts with the name of the text file, whose nine characters are all that is
  // compared.
  EXPECT_EQ(row_text(o.dosbox, 0).substr(0, 9), "QUILO.TXT");
  EXPECT_EQ(row_text(o.dosbox, 1), "un");
}

// Uses no fixture and so never skips: the refusal is expected whether or not the tools are there.
TEST(ScenarioLimit, MoreKeysThanTheBufferHoldsAreRefused) {
  // One key over the limit, so an off-by-one in the check would let it through.
  Scenario s{"TooLong", five_lines, {}, std::vector<std::string>(max_keys + 1, "Down")};
  EXPECT_THROW(run_scenario(s, tools_under_test()), std::invalid_argument);
}

}  // namespace
}  // namespace mirald::test
