// F2 on a real copy: the file it writes, the question before an existing
// file is replaced, and the failures that leave no file behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "maker/program_image.h"
#include "program/core/image_layout.h"
#include "tests/program/copy_run.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {
namespace {

using test::PrintTo;

const std::string question_top =
    "\xC9\xCD\xCD\xCD\xCD\xCD ECRITURE FICHIER \xCD\xCD\xCD\xCD\xCD\xBB";
const std::string question_bottom =
    "\xC8\xCD\xCD\xCD\xCD\xCD< R\x82ponse  (O/N) >\xCD\xCD\xCD\xCD\xCD\xBC";
const std::string ready_line = "\xBA LE FICHIER TEXTE EST PRET  \xBA";
const std::string error_line = "\xBA     ERREUR EN ECRITURE     \xBA";
const std::string old_content = "an older file\r\n";

std::string window_row(const CopyRun& run, int row) { return run.row(row).substr(25, 30); }

bool asking(CopyRun& run) {
  return window_row(run, 8) == question_top && window_row(run, 11) == question_bottom &&
         run.cursor() == Cursor{10, 50} && run.pc().video().cursor_visible();
}
bool ready_shown(const CopyRun& run) { return window_row(run, 9) == ready_line; }
bool error_shown(const CopyRun& run) {
  return window_row(run, 10) == error_line && run.attr(10, 30) == 0xCE;
}

// The text as stored in the copy: `text_length` bytes from the start of
// the text, which follows the program image.
std::string stored_text(const CopyRun& run) {
  const std::size_t start = maker::program_image.size();
  return std::string(run.copy().begin() + start,
                     run.copy().begin() + start + run.word(image::text_length));
}

struct TextCase {
  const char* name;
  std::string text;
};

class ExtractNewFile : public testing::TestWithParam<TextCase> {};

TEST_P(ExtractNewFile, HoldsExactlyTheStoredText) {
  const std::string& text = GetParam().text;
  CopyRun run(text, "F2");
  EXPECT_TRUE(ready_shown(run));
  EXPECT_EQ(run.attr(9, 30), 0x6B);
  ASSERT_TRUE(run.has_file("TEST.TXT"));
  EXPECT_EQ(run.word(image::text_length), text.size());
  EXPECT_EQ(run.file("TEST.TXT"), text);
  EXPECT_EQ(run.file("TEST.TXT"), stored_text(run));
  EXPECT_NE(run.word(image::extract_handle), 0);
  EXPECT_EQ(run.pc().files().open_count(), 0u);
  EXPECT_EQ(run.cursor(), (Cursor{25, 0}));
}

std::string all_bytes() {
  std::string text;
  for (int b = 0; b < 256; ++b)
    if (b != 0x07 && b != 0x00 && b != 0x1A) text += static_cast<char>(b);
  return text + "\r\n";
}

INSTANTIATE_TEST_SUITE_P(Texts, ExtractNewFile,
                         testing::Values(
                             // Shorter than a page: the blank filler lines after it stay out.
                             TextCase{"short", "one\r\ntwo\r\n"},
                             TextCase{"long", numbered_lines(300)},
                             TextCase{"bare_line_feeds", "a\nb\n\nc\n"},
                             TextCase{"tabs_and_cr", "a\tb\rc\r\n"},
                             TextCase{"every_byte", all_bytes()},
                             TextCase{"no_final_line_end", numbered_lines(5) + "last"}),
                         case_name);

TEST(Extract, TheReadyWindowClosesWithAKeyThatDoesNothingElse) {
  CopyRun run(numbered_lines(60), "F2");
  ASSERT_TRUE(ready_shown(run));
  run.more("q");
  EXPECT_FALSE(run.ended());
  EXPECT_FALSE(ready_shown(run));
  EXPECT_EQ(trimmed(run.row(9)), "line 9");
}

// The question for a file that is there already.
class ExtractExisting : public testing::Test {
 protected:
  ExtractExisting() : run_(numbered_lines(60), "") {
    write_file(path(), old_content);
    run_.more("F2");
  }
  std::filesystem::path path() const { return run_.dir() / "TEST.TXT"; }
  CopyRun run_;
};

TEST_F(ExtractExisting, AsksWithTheCursorOnTheAnswerCell) {
  EXPECT_TRUE(asking(run_));
  EXPECT_EQ(run_.attr(8, 25), 0x6B);
  EXPECT_EQ(run_.ch(10, 50), ' ');
  EXPECT_EQ(run_.file("TEST.TXT"), old_content);
  EXPECT_EQ(run_.pc().files().open_count(), 0u);
}

struct Answer {
  const char* name;
  const char* keys;
  bool replaces;
};

class ExtractAnswer : public ExtractExisting, public testing::WithParamInterface<Answer> {};

TEST_P(ExtractAnswer, ReplacesOnlyOnYes) {
  run_.more(GetParam().keys);
  EXPECT_FALSE(run_.ended());
  if (GetParam().replaces) {
    EXPECT_EQ(run_.file("TEST.TXT"), numbered_lines(60));
    // The ready window lies over the top rows of the question, whose last
    // row is left with the ready window's shadow on it.
    EXPECT_TRUE(ready_shown(run_));
    EXPECT_EQ(window_row(run_, 11), question_bottom);
    EXPECT_EQ(run_.attr(11, 25), 0x6B);
    EXPECT_EQ(run_.attr(11, 27), 0x07);
    EXPECT_EQ(run_.attr(12, 27), 0x07);
  } else {
    // No wait follows the answer N: the next repaint has covered the window.
    EXPECT_EQ(run_.file("TEST.TXT"), old_content);
    EXPECT_EQ(trimmed(run_.row(10)), "line 10");
  }
  EXPECT_EQ(run_.cursor(), (Cursor{25, 0}));
  EXPECT_FALSE(run_.pc().video().cursor_visible());
}

INSTANTIATE_TEST_SUITE_P(Letters, ExtractAnswer,
                         testing::Values(Answer{"O", "O", true}, Answer{"o", "o", true},
                                         Answer{"N", "N", false}, Answer{"n", "n", false}),
                         case_name);

struct NoAnswer {
  const char* name;
  const char* key;
};

class ExtractNoAnswer : public ExtractExisting, public testing::WithParamInterface<NoAnswer> {};

// Extended keys are dropped whole: End's scan code 0x4F, the code of 'O',
// does not confirm.
TEST_P(ExtractNoAnswer, LeavesTheQuestionOpen) {
  run_.more(GetParam().key);
  EXPECT_TRUE(asking(run_));
  EXPECT_EQ(run_.ch(10, 50), ' ');
  EXPECT_EQ(run_.file("TEST.TXT"), old_content);
  run_.more("o");
  EXPECT_EQ(run_.file("TEST.TXT"), numbered_lines(60));
}

INSTANTIATE_TEST_SUITE_P(Keys, ExtractNoAnswer,
                         testing::Values(NoAnswer{"end", "End"}, NoAnswer{"esc", "Esc"},
                                         NoAnswer{"enter", "Enter"}, NoAnswer{"f2", "F2"},
                                         NoAnswer{"y", "y"}, NoAnswer{"q", "q"},
                                         NoAnswer{"zero", "0"}, NoAnswer{"del", "Del"}),
                         case_name);

// The answer is read through DOS, whose break handling ends the program
// on the spot: the question stays on the screen and the file as it was.
TEST_F(ExtractExisting, CtrlCAtTheQuestionEndsTheProgram) {
  run_.more("C-c");
  EXPECT_TRUE(run_.ended());
  EXPECT_EQ(run_.file("TEST.TXT"), old_content);
  EXPECT_EQ(window_row(run_, 8), question_top);
}

TEST_F(ExtractExisting, ASecondF2AsksAgain) {
  run_.more("O x");
  ASSERT_FALSE(ready_shown(run_));
  run_.more("F2");
  EXPECT_TRUE(asking(run_));
  run_.more("N");
  EXPECT_EQ(run_.file("TEST.TXT"), numbered_lines(60));
}

TEST(Extract, ASecondF2AfterANewFileAsks) {
  CopyRun run(numbered_lines(60), "F2 x F2");
  EXPECT_TRUE(asking(run));
}

// Faults while writing a new file: the error window in alert_attr, no
// file left, no ready window after it.
struct Fault {
  const char* name;
  void (*inject)(Pc&);
};

class ExtractFault : public testing::TestWithParam<Fault> {};

TEST_P(ExtractFault, LeavesNoFileAndShowsTheErrorWindow) {
  RunSetup setup;
  setup.prepare = GetParam().inject;
  CopyRun run(numbered_lines(60), "F2", setup);
  EXPECT_TRUE(error_shown(run));
  EXPECT_EQ(run.attr(9, 25), 0xCE);
  EXPECT_EQ(run.attr(12, 27), 0x07);
  EXPECT_FALSE(run.has_file("TEST.TXT"));
  EXPECT_EQ(run.word(image::extract_handle), 0);
  EXPECT_EQ(run.pc().files().open_count(), 0u);
  run.more("x");
  EXPECT_FALSE(error_shown(run));
  EXPECT_FALSE(ready_shown(run));
  EXPECT_FALSE(run.ended());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ExtractFault,
    testing::Values(Fault{"create", [](Pc& pc) { pc.files().fail_creates(true); }},
                    Fault{"write", [](Pc& pc) { pc.files().fail_writes(true); }},
                    Fault{"disk_full", [](Pc& pc) { pc.files().disk_space(0); }},
                    // Room for the file's entry and none for its bytes.
                    Fault{"entry_only", [](Pc& pc) { pc.files().disk_space(DosFiles::block); }},
                    Fault{"one_byte_short",
                          [](Pc& pc) { pc.files().disk_space(2 * DosFiles::block - 1); }}),
    case_name);

TEST(Extract, AWriteThatFillsTheDiskExactlySucceeds) {
  RunSetup setup;
  // The text's one block and the file's entry.
  setup.prepare = [](Pc& pc) { pc.files().disk_space(2 * DosFiles::block); };
  CopyRun run(numbered_lines(60), "F2", setup);
  EXPECT_TRUE(ready_shown(run));
  EXPECT_EQ(run.file("TEST.TXT"), numbered_lines(60));
}

// Faults after the answer O. A create that fails leaves the file that was
// there as it was; a file that the command created is deleted.
struct ReplaceFault {
  const char* name;
  void (*inject)(Pc&);
  bool read_only;
  bool old_file_stays;
};

class ExtractReplaceFault : public testing::TestWithParam<ReplaceFault> {};

TEST_P(ExtractReplaceFault, ShowsTheErrorWindowOverTheQuestion) {
  const auto& c = GetParam();
  CopyRun run(numbered_lines(60), "");
  const auto path = run.dir() / "TEST.TXT";
  write_file(path, old_content);
  if (c.read_only) take_write_permission(path);
  c.inject(run.pc());
  run.more("F2");
  ASSERT_TRUE(asking(run));
  run.more("O");
  EXPECT_TRUE(error_shown(run));
  EXPECT_EQ(window_row(run, 8), question_top);
  EXPECT_FALSE(ready_shown(run));
  EXPECT_EQ(run.has_file("TEST.TXT"), c.old_file_stays);
  if (c.old_file_stays) {
    EXPECT_EQ(run.file("TEST.TXT"), old_content);
  }
  if (c.read_only) {
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
  }
  EXPECT_EQ(run.pc().files().open_count(), 0u);
  run.more("x");
  EXPECT_FALSE(error_shown(run));
  EXPECT_FALSE(run.ended());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ExtractReplaceFault,
    testing::Values(
        ReplaceFault{"read_only", [](Pc&) {}, true, true},
        ReplaceFault{"create", [](Pc& pc) { pc.files().fail_creates(true); }, false, true},
        ReplaceFault{"write", [](Pc& pc) { pc.files().fail_writes(true); }, false, false},
        // No room to keep the old file aside: it is not cut either.
        ReplaceFault{"no_room_for_the_old_file", [](Pc& pc) { pc.files().disk_space(10); }, false,
                     true}),
    case_name);

TEST(Extract, UsesTheNameOfTheTextWithTheCurrentDrive) {
  RunSetup setup;
  setup.copy.text_name = "NOTES.DOC";
  setup.pc.drive = 'B';
  CopyRun run("x\r\n", "F2", setup);
  EXPECT_TRUE(ready_shown(run));
  EXPECT_EQ(run.file("NOTES.DOC"), "x\r\n");
  EXPECT_FALSE(run.has_file("TEST.TXT"));
}

}  // namespace
}  // namespace mirald::test
