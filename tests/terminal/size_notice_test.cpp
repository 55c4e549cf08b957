/*
 * Splits the text of size_notice into lines and compares them with a table, for terminals too
 * small for the screen. Besides the exact wording, each case checks that the notice fits the given
 * columns and rows and still names the key that leaves.
 */
#include "terminal/size_notice.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/case_name.h"

namespace mirald::test {
namespace {

using test::PrintTo;

using terminal::size_notice;

std::vector<std::string> lines_of(const std::string& notice) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = notice.find("\r\n", start)) != std::string::npos; start = at + 2)
    lines.push_back(notice.substr(start, at - start));
  // The last line has no line break after it, so it is added here; a notice without breaks gives
  // one line.
  lines.push_back(notice.substr(start));
  return lines;
}

struct NoticeCase {
  const char* name;
  int columns;
  int rows;
  std::vector<std::string> lines;
};

class SizeNotice : public testing::TestWithParam<NoticeCase> {};

TEST_P(SizeNotice, FitsTheTerminalAndSaysHowToLeave) {
  const NoticeCase& c = GetParam();
  const auto lines = lines_of(size_notice(c.columns, c.rows));
  EXPECT_EQ(lines, c.lines);
  EXPECT_LE(lines.size(), static_cast<std::size_t>(c.rows));
  std::string all;
  for (const auto& line : lines) {
    EXPECT_LE(line.size(), static_cast<std::size_t>(c.columns)) << line;
    all += line;
  }
  EXPECT_NE(all.find("Ctrl-\\"), std::string::npos);
}

// When the wrapped text needs more rows than there are, only the way out is kept: at 20 columns
// the full notice takes five lines, so two rows get the short one. At 6 columns just the key's
// name fits, exactly 6 characters.
const NoticeCase notices[] = {
    {"one_line_at_79_columns",
     79,
     25,
     {"This terminal is 79x25; mirald needs 80x24. Enlarge it, or press Ctrl-\\ to", "leave."}},
    {"wrapped_at_60_columns",
     60,
     23,
     {"This terminal is 60x23; mirald needs 80x24. Enlarge it, or", "press Ctrl-\\ to leave."}},
    {"wrapped_at_50_columns",
     50,
     10,
     {"This terminal is 50x10; mirald needs 80x24.", "Enlarge it, or press Ctrl-\\ to leave."}},
    {"narrow_and_tall",
     20,
     8,
     {"This terminal is", "20x8; mirald needs", "80x24. Enlarge it,", "or press Ctrl-\\ to",
      "leave."}},
    {"too_few_rows_for_all_keeps_the_way_out", 20, 2, {"Press Ctrl-\\ to", "leave."}},
    {"one_row", 30, 1, {"Press Ctrl-\\ to leave."}},
    {"tiny", 6, 1, {"Ctrl-\\"}},
};

INSTANTIATE_TEST_SUITE_P(Sizes, SizeNotice, testing::ValuesIn(notices), case_name);

}  // namespace
}  // namespace mirald::test
