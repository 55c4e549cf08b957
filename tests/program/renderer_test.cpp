// What the text rows show for lines of every shape: long lines cut at the
// right edge, tabs as four blanks, control bytes taking a column but no cell.
#include <gtest/gtest.h>

#include <string>

#include "tests/program/copy_run.h"
#include "tests/support/case_name.h"

namespace mirald::test {
namespace {

using test::PrintTo;

std::string chars(int n, char first = 'a') {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(first + i % 26);
  return s;
}

std::string padded(const std::string& s) { return s + std::string(80 - s.size(), ' '); }

struct RowCase {
  const char* name;
  std::string line;        // the first line of the text, with its line end
  std::string row1;        // what row 1 shows (80 characters)
  std::string row2_start;  // what row 2 begins with
};

class RendererRows : public testing::TestWithParam<RowCase> {};

TEST_P(RendererRows, ShowsTheLineAndStartsTheNextOnTheNextRow) {
  const auto& c = GetParam();
  CopyRun run(c.line + "next\r\n" + numbered_lines(30), "");
  EXPECT_EQ(run.row(1), c.row1);
  EXPECT_EQ(run.row(2).substr(0, c.row2_start.size()), c.row2_start);
  for (int col = 0; col < 80; ++col) ASSERT_EQ(run.attr(1, col), 0x0F) << "column " << col;
}

const std::string a80 = chars(80), a81 = chars(81), a82 = chars(82), a200 = chars(200);
const std::string a77 = chars(77), a79 = chars(79);

INSTANTIATE_TEST_SUITE_P(
    Lines, RendererRows,
    testing::Values(
        RowCase{"empty_crlf", "\r\n", padded(""), "next"},
        RowCase{"bare_lf", "\n", padded(""), "next"},
        RowCase{"short", "hello\r\n", padded("hello"), "next"},
        RowCase{"exactly_80_crlf", a80 + "\r\n", a80, "next"},
        RowCase{"exactly_80_lf", a80 + "\n", a80, "next"},
        RowCase{"81_crlf", a81 + "\r\n", a80, "next"}, RowCase{"81_lf", a81 + "\n", a80, "next"},
        RowCase{"82_crlf", a82 + "\r\n", a80, "next"}, RowCase{"82_lf", a82 + "\n", a80, "next"},
        RowCase{"200", a200 + "\r\n", a80, "next"},
        RowCase{"tab_at_start", "\tx\r\n", padded("    x"), "next"},
        RowCase{"two_tabs", "\t\tx\r\n", padded("        x"), "next"},
        // 77 characters, then a TAB: three blanks fit, the fourth is dropped;
        // column stands at 81, so the next byte is counted and not drawn.
        RowCase{"tab_at_column_78", a77 + "\tZ\r\n", a77 + "   ", "next"},
        RowCase{"tab_at_column_81", a80 + "\tZ\r\n", a80, "next"},
        RowCase{"tab_at_column_82", a81 + "\tZ\r\n", a80, "next"},
        RowCase{"cr_inside", "ab\rcd\r\n", padded("abcd"), "next"},
        // The CR takes a column, so only 78 of the 80 characters after it show.
        RowCase{"cr_then_80", "a\r" + a80 + "\r\n", "a" + a80.substr(0, 78) + " ", "next"},
        RowCase{"control_bytes", "a\x01\x1b\x1fz\r\n", padded("az"), "next"},
        RowCase{"high_bytes", "\x7f\x80\x82\xff\r\n", padded("\x7f\x80\x82\xff"), "next"}),
    case_name);

TEST(Renderer, Row23FullStopsAtItsLastCellAndLeavesTheBottomBar) {
  std::string text = numbered_lines(22) + chars(90) + "\r\n" + numbered_lines(5);
  CopyRun run(text, "");
  EXPECT_EQ(run.row(23), chars(80));
  EXPECT_EQ(trimmed(run.row(24)), " ESC=Sortie F1=Aide");
  EXPECT_EQ(run.attr(24, 0), 0x4E);
}

TEST(Renderer, EveryTextCellTakesTheTextAttribute) {
  RunSetup setup;
  setup.copy.text_colours = maker::ColourPair{14, 1};
  CopyRun run("a\tb\r\n\r\nshort\r\n", "", setup);
  for (int r = 1; r <= 23; ++r)
    for (int c = 0; c < 80; ++c) ASSERT_EQ(run.attr(r, c), 0x1E) << r << "," << c;
}

TEST(Renderer, ShortTextShowsBlankRowsBelowIt) {
  CopyRun run("one\r\ntwo\r\n", "");
  EXPECT_EQ(trimmed(run.row(1)), "one");
  EXPECT_EQ(trimmed(run.row(2)), "two");
  for (int r = 3; r <= 23; ++r) EXPECT_EQ(run.row(r), padded("")) << "row " << r;
}

}  // namespace
}  // namespace mirald::test
