// Real texts through the copy maker and onto the screen: a manual page whose
// runs of blanks `col -b` turned into TABs shows its columns as `expand`
// lays them out.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/program/copy_run.h"
#include "tests/support/case_name.h"
#include "tests/support/child_process.h"

namespace mirald::test {
namespace {

using test::PrintTo;

constexpr int text_rows = 23;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What a row shows of a line: its first 80 columns, blanks after it.
std::string row_of(const std::string& line) { return (line + std::string(80, ' ')).substr(0, 80); }

struct Layout {
  const char* name;
  bool wrap;
  std::size_t tab_stops;  // 0: none given
  std::vector<std::string> expand;
};

class ManualPage : public testing::TestWithParam<Layout> {};

TEST_P(ManualPage, ShowsEveryRowAsExpandLaysItOut) {
  const Layout& l = GetParam();
  std::ifstream in(MIRALD_MANUAL_PAGE, std::ios::binary);
  const std::string page{std::istreambuf_iterator<char>(in), {}};
  ASSERT_NE(page.find('\t'), std::string::npos);
  std::vector<std::string> argv = l.expand;
  argv.push_back(MIRALD_MANUAL_PAGE);
  const ProcessResult expanded = run_process(argv, {}, Errors::apart);
  ASSERT_EQ(expanded.status, 0) << expanded.errors;
  const std::vector<std::string> lines = lines_of(expanded.output);

  RunSetup setup;
  setup.copy.encoding = maker::TextEncoding::utf8;
  setup.copy.keep_line_ends = false;
  setup.copy.wrap = l.wrap;
  setup.copy.tab_stops = l.tab_stops;
  CopyRun run(page, "", setup);
  int pages = 0;
  for (int top = 0; run.top_line() != top; run.more("PgDn"), ++pages) {
    top = run.top_line();
    for (int r = 1; r <= text_rows; ++r) {
      const std::size_t line = static_cast<std::size_t>(top + r - 2);
      ASSERT_EQ(run.row(r), row_of(line < lines.size() ? lines[line] : "")) << "line " << line + 1;
    }
  }
  EXPECT_GE(pages * (text_rows - 1), static_cast<int>(lines.size()) - text_rows);
}

INSTANTIATE_TEST_SUITE_P(
    Options, ManualPage,
    testing::Values(Layout{"Wrap", true, 0, {"expand"}}, Layout{"ExpandTabs", false, 8, {"expand"}},
                    Layout{"WrapWithTabsEveryFour", true, 4, {"expand", "-t", "4"}}),
    case_name);

}  // namespace
}  // namespace mirald::test
