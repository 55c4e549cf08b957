// A text too long for one copy, cut by `mirald make --split`: in the
// emulated PC each part's top bar names its part, its first row is its
// first line, and End reaches its last.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "tests/support/child_process.h"
#include "tests/support/command_outcome.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {
namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(SplitCopies, EachShowsItsPartInTheTopBarAndItsOwnLines) {
  TempDir dir;
  std::string text;
  for (int i = 1; i <= 3000; ++i)
    text +=
        "Ligne " + std::to_string(i) + " du manuel, avec ce qu'il faut de mots pour la remplir.\n";
  const auto source = dir.write("manuel.txt", text);
  const ProcessResult made = run_process(
      {MIRALD_PATH, "make", source.string(), "-o", (dir / "MANUEL.COM").string(), "--split"});
  ASSERT_EQ(made.status, 0) << made.output;
  int parts = 0;
  for (int n = 1; std::filesystem::exists(dir / ("MANUEL" + std::to_string(n) + ".COM")); ++n) {
    ++parts;
    const std::string part = (dir / ("MANUEL" + std::to_string(n) + ".COM")).string();
    const std::vector<std::string> own = lines_of(run_captured(cli::text_command, {part}).out);
    ASSERT_FALSE(own.empty());
    const std::vector<std::string> first = lines_of(run_captured(cli::shot_command, {part}).out);
    ASSERT_EQ(first.size(), 25u);
    EXPECT_EQ(first[0].rfind("MANUEL" + std::to_string(n) + ".TXT ", 0), 0u) << first[0];
    EXPECT_EQ(first[1].substr(0, own.front().size()), own.front());
    const std::vector<std::string> end =
        lines_of(run_captured(cli::shot_command, {part, "--keys", "End"}).out);
    ASSERT_EQ(end.size(), 25u);
    EXPECT_EQ(end[23].substr(0, own.back().size()), own.back()) << part;
  }
  EXPECT_GE(parts, 2);
}

}  // namespace
}  // namespace mirald::test
