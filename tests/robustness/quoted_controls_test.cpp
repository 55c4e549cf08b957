// Messages that quote what the user gave (a text's characters, a file's
// name) show its control and bidirectional characters by code point, so
// that none reaches the terminal to steer it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {
namespace {

using test::PrintTo;

using testing::HasSubstr;
using testing::Not;

struct Quoted {
  const char* name;
  const char* text;  // the text given to mirald make
  const char* shown;
  const char* raw;  // what must not appear
};

const Quoted quoted[] = {
    {"c1_csi",
     "a\xC2\x9B"
     "31mb\r\n",
     "U+009B", "\x9B"},
    {"right_to_left_override", "x\xE2\x80\xAEy\r\n", "U+202E", "\xE2\x80\xAE"},
};

class MakerRefusal : public testing::TestWithParam<Quoted> {};

TEST_P(MakerRefusal, ShowsTheCharacterByCodePoint) {
  TempDir dir;
  const auto text = dir.write("T.TXT", GetParam().text);
  const auto result =
      run_process({MIRALD_BINARY, "make", text.string(), "-o", (dir / "T.COM").string()});
  EXPECT_EQ(result.status, 2) << result.output;
  EXPECT_THAT(result.output, HasSubstr(GetParam().shown)) << result.output;
  EXPECT_THAT(result.output, Not(HasSubstr(GetParam().raw))) << result.output;
}

INSTANTIATE_TEST_SUITE_P(Characters, MakerRefusal, testing::ValuesIn(quoted), case_name);

TEST(ShotRefusal, ShowsAFileNamesEscapeByCodePoint) {
  TempDir dir;
  const std::string name = (dir / "\x1b[2J.COM").string();
  const auto result = run_process({MIRALD_BINARY, "shot", name});
  EXPECT_EQ(result.status, 2) << result.output;
  EXPECT_THAT(result.output, HasSubstr("U+001B[2J.COM")) << result.output;
  EXPECT_THAT(result.output, Not(HasSubstr("\x1b"))) << result.output;
}

// What `mirald text` writes into a terminal, up to its end.
std::pair<int, std::string> text_in_terminal(std::vector<std::string> args) {
  args.insert(args.begin(), {MIRALD_BINARY, "text"});
  ChildProcess child = ChildProcess::in_terminal({args});
  std::string out;
  while (const auto burst = child.read_burst(milliseconds(200), milliseconds(5000)))
    out += burst->bytes;
  return {child.wait_for(milliseconds(5000)).value_or(-1), out};
}

// A hostile copy's text: a screen clear, a title change, a carriage return
// that would write over the line.
TEST(TextInATerminal, WritesAHostileCopysControlBytesAsTheirPictures) {
  TempDir dir;
  const auto text = dir.write("H.TXT", "safe\x1b[2J\x1b]0;owned\x1b\\ text\rrm -rf\r\n");
  const std::string copy = (dir / "H.COM").string();
  ASSERT_EQ(run_process({MIRALD_BINARY, "make", "--cp437", text.string(), "-o", copy}).status, 0);
  const auto [status, out] = text_in_terminal({copy});
  EXPECT_EQ(status, 0) << out;
  EXPECT_THAT(out, HasSubstr("safe\xE2\x90\x9B[2J\xE2\x90\x9B]0;owned\xE2\x90\x9B\\ "
                             "text\xE2\x90\x8Drm -rf"));
  EXPECT_THAT(out, Not(HasSubstr("\x1b")));

  const auto [raw_status, raw] = text_in_terminal({copy, "--cp437"});
  EXPECT_EQ(raw_status, 2) << raw;
  EXPECT_THAT(raw, HasSubstr("give -o FILE"));
  EXPECT_THAT(raw, Not(HasSubstr("\x1b")));
}

}  // namespace
}  // namespace mirald::test
