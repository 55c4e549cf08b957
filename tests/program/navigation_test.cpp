// Text preparation and the movement commands on real copies: the filler
// written after a short text, the start of the last page, and where `top`
// and the text rows go for texts of every length and for bare lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "maker/program_image.h"
#include "program/core/image_layout.h"
#include "tests/program/copy_run.h"
#include "tests/support/case_name.h"

namespace mirald::test {
namespace {

using test::PrintTo;

// The text follows the image directly in memory. The image size is a file offset, and adding
// `load_offset` turns it into an address comparable with `top` and `last_top`.
std::uint16_t text_start() {
  return static_cast<std::uint16_t>(maker::program_image.size() + image::load_offset);
}

// Counts line ends, not lines: a tail without its LF adds nothing, so 22 lines and a tail give 22.
// Both the filler and the last page depend on this number.
int lfs_in(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The text as it lies in memory once prepared: its own bytes and BEL, the
// LF CR filler pairs of a text with fewer than 23 LFs, and a NUL.
std::string prepared(const std::string& text) {
  std::string out = text + '\x07';
  if (int n = lfs_in(text); n < 23)
    for (int i = n; i < 24; ++i) out += "\n\r";
  // Appended as a character, so the NUL counts in the size and is compared too; a "\0" literal
  // would append nothing.
  return out + '\0';
}

// Offset of the start of line `line` (from 1) in `text`.
std::size_t line_start(const std::string& text, int line) {
  std::size_t at = 0;
  for (int k = 1; k < line; ++k) at = text.find('\n', at) + 1;
  return at;
}

// "line first" ... "line last", as trimmed rows.
std::vector<std::string> lines(int first, int last) {
  // Both ends are included, so a full page is `lines(n, n + 22)`.
  std::vector<std::string> out;
  for (int i = first; i <= last; ++i) out.push_back("line " + std::to_string(i));
  return out;
}

// Joins expected rows in the tables below. Both operands must already be vectors, so a single row
// is written as `std::vector<std::string>{"tail"}`.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Lines "line 1" ... "line N" ended with a bare LF.
std::string lf_lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

struct PrepareCase {
  const char* name;
  std::string text;
  // Equals the LFs after filling less 22, so that 23 complete lines remain: 123 gives 101, 30
  // gives 8, 24 gives 2 and 23 gives 1.
  int last_line;  // the line at `last_top`
};

class Preparation : public testing::TestWithParam<PrepareCase> {};

// The empty script leaves the program as start-up set it, so `top` must still be at the first byte
// of the text.
TEST_P(Preparation, FillsShortTextsAndFindsTheLastPage) {
  const auto& c = GetParam();
  CopyRun run(c.text, "");
  const std::string expected = prepared(c.text);
  auto memory = run.pc().segment_memory();
  std::string in_memory(memory.begin() + text_start(),
                        memory.begin() + text_start() + expected.size());
  EXPECT_EQ(in_memory, expected);
  EXPECT_EQ(run.word(image::top), text_start());
  EXPECT_EQ(run.word(image::last_top), text_start() + line_start(expected, c.last_line));
  // The length stays that of the text as given, without BEL, filler or NUL.
  EXPECT_EQ(run.word(image::text_length), c.text.size());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Preparation,
    testing::Values(PrepareCase{"empty", "", 2}, PrepareCase{"no_lf", "no line end here", 2},
                    PrepareCase{"only_bare_lines", "\n\n\n", 2},
                    PrepareCase{"one_line", "only\r\n", 2},
                    PrepareCase{"five", numbered_lines(5), 2},
                    PrepareCase{"twenty_two", numbered_lines(22), 2},
                    PrepareCase{"twenty_two_and_tail", numbered_lines(22) + "tail", 2},
                    PrepareCase{"twenty_three", numbered_lines(23), 1},
                    PrepareCase{"twenty_three_and_tail", numbered_lines(23) + "tail", 1},
                    PrepareCase{"twenty_four", numbered_lines(24), 2},
                    PrepareCase{"thirty_lf_only", lf_lines(1, 30), 8},
                    PrepareCase{"thirty_and_tail", numbered_lines(30) + "tail", 8},
                    PrepareCase{"stored_123", numbered_lines(123), 101}),
    case_name);

// One script on one text, with the view it must leave. `name` labels the case, so it has to be
// unique within its suite.
struct MoveCase {
  const char* name;
  std::string text;
  const char* script;
  int top_line;
  std::vector<std::string> rows;  // rows 1, 2, ... as trimmed
  bool rest_blank;                // the rows after those, up to 23, are blank
};

class Movement : public testing::TestWithParam<MoveCase> {};

TEST_P(Movement, PutsTheViewThere) {
  const auto& c = GetParam();
  CopyRun run(c.text, c.script);
  // Ending the program clears the text rows, so a run that ended early would only give misleading
  // row failures.
  ASSERT_FALSE(run.ended());
  EXPECT_EQ(run.top_line(), c.top_line);
  // Row 0 is the top bar, hence the 1 added to the index.
  for (std::size_t r = 0; r < c.rows.size(); ++r)
    EXPECT_EQ(trimmed(run.row(static_cast<int>(r) + 1)), c.rows[r]) << "row " << r + 1;
  if (!c.rest_blank) return;
  // With 23 expected rows this starts at 24 and checks nothing, so full pages can set `rest_blank`
  // as well.
  for (int r = static_cast<int>(c.rows.size()) + 1; r <= 23; ++r)
    EXPECT_EQ(trimmed(run.row(r)), "") << "row " << r;
}

const std::string stored = numbered_lines(123);

INSTANTIATE_TEST_SUITE_P(
    Stored, Movement,
    testing::Values(MoveCase{"first_page", stored, "", 1, lines(1, 23), true},
                    MoveCase{"end", stored, "End", 101, lines(101, 123), true},
                    MoveCase{"down_at_last_page", stored, "End Down", 101, lines(101, 123), true},
                    MoveCase{"pgdn_at_last_page", stored, "End PgDn", 101, lines(101, 123), true},
                    MoveCase{"up_at_first_line", stored, "Up", 1, lines(1, 23), true},
                    MoveCase{"pgup_at_first_line", stored, "PgUp", 1, lines(1, 23), true},
                    MoveCase{"down_three", stored, "Down Down Down", 4, lines(4, 26), true},
                    MoveCase{"pgdn", stored, "PgDn", 23, lines(23, 45), true},
                    MoveCase{"pgdn_twice", stored, "PgDn PgDn", 45, lines(45, 67), true},
                    MoveCase{"pgdn_pgup", stored, "PgDn PgUp", 1, lines(1, 23), true},
                    MoveCase{"pgdn_twice_pgup", stored, "PgDn PgDn PgUp", 23, lines(23, 45), true},
                    MoveCase{"pgdn_up", stored, "PgDn Up", 22, lines(22, 44), true},
                    MoveCase{"end_up", stored, "End Up", 100, lines(100, 122), true},
                    MoveCase{"end_pgup", stored, "End PgUp", 79, lines(79, 101), true},
                    MoveCase{"end_home", stored, "End Home", 1, lines(1, 23), true},
                    MoveCase{"ten_before_last", stored, "End Up Up Up Up Up Up Up Up Up Up", 91,
                             lines(91, 113), true},
                    MoveCase{"pgdn_stops_at_last_top", stored,
                             "End Up Up Up Up Up Up Up Up Up Up PgDn", 101, lines(101, 123), true}),
    case_name);

const std::string lines24 = numbered_lines(24), lines23 = numbered_lines(23);
const std::string lines5 = numbered_lines(5);
const std::string tail22 = numbered_lines(22) + "tail";

INSTANTIATE_TEST_SUITE_P(
    Lengths, Movement,
    testing::Values(MoveCase{"24_down", lines24, "Down", 2, lines(2, 24), true},
                    MoveCase{"24_pgdn", lines24, "PgDn", 2, lines(2, 24), true},
                    MoveCase{"24_end", lines24, "End", 2, lines(2, 24), true},
                    MoveCase{"24_end_down", lines24, "End Down", 2, lines(2, 24), true},
                    MoveCase{"24_end_up", lines24, "End Up", 1, lines(1, 23), true},
                    MoveCase{"23_down", lines23, "Down", 1, lines(1, 23), true},
                    MoveCase{"23_pgdn", lines23, "PgDn", 1, lines(1, 23), true},
                    MoveCase{"23_end", lines23, "End", 1, lines(1, 23), true},
                    MoveCase{"5_first", lines5, "", 1, lines(1, 5), true},
                    MoveCase{"5_down", lines5, "Down", 2, lines(2, 5), true},
                    MoveCase{"5_down_twice", lines5, "Down Down", 2, lines(2, 5), true},
                    MoveCase{"5_pgdn", lines5, "PgDn", 2, lines(2, 5), true},
                    MoveCase{"5_end", lines5, "End", 2, lines(2, 5), true},
                    MoveCase{"5_end_up", lines5, "End Up", 1, lines(1, 5), true},
                    MoveCase{"5_end_pgup", lines5, "End PgUp", 1, lines(1, 5), true},
                    MoveCase{"5_end_home", lines5, "End Home", 1, lines(1, 5), true},
                    MoveCase{"1_first", "only\r\n", "", 1, {"only"}, true},
                    MoveCase{"1_end", "only\r\n", "End", 2, {}, true},
                    MoveCase{"empty_end", "", "End", 2, {}, true},
                    MoveCase{"empty_end_home", "", "End Home", 1, {}, true},
                    MoveCase{"no_lf_first", "no line end", "", 1, {"no line end"}, true},
                    MoveCase{"no_lf_end", "no line end", "End", 2, {}, true},
                    MoveCase{
                        "no_lf_pgdn_pgup", "no line end", "PgDn PgUp", 1, {"no line end"}, true},
                    MoveCase{"tail_first", tail22, "", 1,
                             lines(1, 22) + std::vector<std::string>{"tail"}, true},
                    MoveCase{"tail_end", tail22, "End", 2,
                             lines(2, 22) + std::vector<std::string>{"tail"}, true},
                    MoveCase{"tail_never_shown_after_23", numbered_lines(30) + "tail", "End", 8,
                             lines(8, 30), true}),
    case_name);

// LF-only lines: "A", a bare line, "B" and so on, then numbered lines so
// that there is room to move.
const std::string bare_between = "A\n\nB\n" + lf_lines(4, 40);
const std::string two_bare = "X\nA\n\n\nB\n" + lf_lines(6, 40);
const std::string bare_first = "\nB\nC\n" + lf_lines(4, 40);
// The empty line here has a CR before its LF, as a contrast to `bare_between`: Up must stop on it.
const std::string crlf_empty = "A\r\n\r\nB\r\n" + numbered_lines(40);
const std::string bare_line_30 = lf_lines(1, 29) + "\n" + lf_lines(31, 60);

// Up from a line with text passes over a bare line just above: from 3 to 1 in `bare_between`, from
// 5 to 3 in `two_bare`. From a bare line it moves one line, and the first line stops it even when
// bare. In `bare_line_30` End gives 38, and PgUp goes 22 lines back plus one for the bare line, to
// 15.
INSTANTIATE_TEST_SUITE_P(
    BareLines, Movement,
    testing::Values(
        MoveCase{"down_onto_bare", bare_between, "Down", 2, {"", "B"}, false},
        MoveCase{"down_past_bare", bare_between, "Down Down", 3, {"B"}, false},
        MoveCase{"up_steps_over_bare", bare_between, "Down Down Up", 1, {"A", "", "B"}, false},
        MoveCase{"up_from_bare_at_top", bare_between, "Down Up", 1, {"A"}, false},
        MoveCase{"up_lands_on_upper_of_two",
                 two_bare,
                 "Down Down Down Down Up",
                 3,
                 {"", "", "B"},
                 false},
        MoveCase{
            "then_up_moves_one", two_bare, "Down Down Down Down Up Up", 2, {"A", "", ""}, false},
        MoveCase{"up_from_lower_of_two", two_bare, "Down Down Down Up", 3, {"", ""}, false},
        MoveCase{"up_to_bare_first_line", bare_first, "Down Up", 1, {"", "B"}, false},
        MoveCase{"up_over_no_bare", bare_first, "Down Down Up", 2, {"B"}, false},
        MoveCase{"crlf_empty_line_is_not_bare", crlf_empty, "Down Down Up", 2, {"", "B"}, false},
        MoveCase{"pgup_takes_one_more_per_bare", bare_line_30, "End PgUp", 15,
                 lines(15, 29) + std::vector<std::string>{""} + lines(31, 37), true}),
    case_name);

// Compares the stored addresses themselves, so a `top` that is a few bytes off within the right
// line also fails.
TEST(Movement, EndAndHomeSetTopToItsBoundsExactly) {
  CopyRun run(stored, "End");
  EXPECT_EQ(run.word(image::top), run.word(image::last_top));
  run.more("Home");
  EXPECT_EQ(run.word(image::top), text_start());
}

TEST(Movement, FillerNeverReachesTheFileOrTheTextLength) {
  // Five lines get BEL and 19 filler pairs in memory; none of these bytes may be in the file once
  // F2 has run.
  CopyRun run(lines5, "End F2");
  EXPECT_EQ(run.file("TEST.TXT"), lines5);
}

// The program never shows a last line without its LF once the text has 23
// lines or more; the maker ends such a line unless told to keep line ends.
TEST(Movement, EndShowsTheLastLineOfAMadeTextThatHadNoLineEnd) {
  std::string text;
  for (int i = 1; i <= 29; ++i) text += "line " + std::to_string(i) + "\n";
  text += "line 30";
  RunSetup made;
  made.copy.encoding = maker::TextEncoding::utf8;
  made.copy.keep_line_ends = false;
  CopyRun ended(text, "End", made);
  EXPECT_EQ(ended.top_line(), 8);
  for (int r = 1; r <= 23; ++r)
    EXPECT_EQ(trimmed(ended.row(r)), "line " + std::to_string(r + 7)) << "row " << r;

  made.copy.keep_line_ends = true;
  CopyRun kept(text, "End", made);
  EXPECT_EQ(trimmed(kept.row(23)), "line 29");
}

}  // namespace
}  // namespace mirald::test
