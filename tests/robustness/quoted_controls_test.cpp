// Messages that quote what the user gave (a text's characters, a file's
// name) show its control and bidirectional characters by code point, so
// that none reaches the terminal to steer it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {
namespace {

using testing::HasSubstr;
using testing::Not;

struct Quoted {
  const char* name;
  const char* text;  // the text given to mirald make
  const char* shown;
  const char* raw;  // what must not appear
};

std::ostream& operator<<(std::ostream& os, const Quoted& c) { return os << c.name; }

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

INSTANTIATE_TEST_SUITE_P(Characters, MakerRefusal, testing::ValuesIn(quoted),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ShotRefusal, ShowsAFileNamesEscapeByCodePoint) {
  TempDir dir;
  const std::string name = (dir / "\x1b[2J.COM").string();
  const auto result = run_process({MIRALD_BINARY, "shot", name});
  EXPECT_EQ(result.status, 2) << result.output;
  EXPECT_THAT(result.output, HasSubstr("U+001B[2J.COM")) << result.output;
  EXPECT_THAT(result.output, Not(HasSubstr("\x1b"))) << result.output;
}

}  // namespace
}  // namespace mirald::test
