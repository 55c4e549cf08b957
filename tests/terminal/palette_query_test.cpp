/*
 * Checks that terminal replies are told apart from typed keys, on fixed byte strings and over a
 * pipe that stands in for the terminal. The table cases hand whole strings to scan_palette_replies
 * and expect the colour 255 answer and the attributes flagged, with other complete bytes kept in
 * order. The pipe cases go through ask_palette, whose question lands in asked_, while the test
 * writes the reply beforehand or stays silent.
 */
#include "terminal/palette_query.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/support/case_name.h"

namespace mirald::test {

using namespace mirald::terminal;

namespace {

using test::PrintTo;

struct RepliesCase {
  const char* name;
  std::string bytes;
  bool palette, attributes;
  std::string other;
};

class PaletteReplyScan : public testing::TestWithParam<RepliesCase> {};

TEST_P(PaletteReplyScan, FindsTheAnswersAndKeepsTheKeys) {
  const PaletteReplies r = scan_palette_replies(GetParam().bytes);
  EXPECT_EQ(r.palette, GetParam().palette);
  EXPECT_EQ(r.attributes, GetParam().attributes);
  EXPECT_EQ(r.other, GetParam().other);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, PaletteReplyScan,
    testing::Values(
        RepliesCase{"nothing", "", false, false, ""},
        RepliesCase{"xterm", "\x1b]4;255;rgb:eeee/eeee/eeee\a\x1b[?64;1;2;6;9;15;22c", true, true,
                    ""},
        RepliesCase{"ended_by_st", "\x1b]4;255;rgb:ee/ee/ee\x1b\\\x1b[?1;2c", true, true, ""},
        RepliesCase{"no_palette", "\x1b[?1;2c", false, true, ""},
        RepliesCase{"keys_around", "q\x1b]4;255;rgb:1/2/3\aab\x1b[?6c\x1b[A", true, true,
                    "qab\x1b[A"},
        RepliesCase{"escape_key_first", "\x1b\x1b[?1;2c", false, true, "\x1b"},
        RepliesCase{"palette_cut_short", "\x1b]4;255;rgb:ee", false, false, ""},
        RepliesCase{"attributes_cut_short", "\x1b]4;255;rgb:1/2/3\a\x1b[?6", true, false, ""},
        RepliesCase{"another_colour", "\x1b]4;1;rgb:cd/0/0\a\x1b[?6c", false, true,
                    "\x1b]4;1;rgb:cd/0/0\a"}),
    case_name);

class AskPalette : public testing::Test {
 protected:
  AskPalette() { EXPECT_EQ(pipe(fds_), 0); }
  ~AskPalette() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  PaletteReplies ask(std::chrono::milliseconds wait) {
    // The comma expression appends the question to asked_ and then yields true as the callback's
    // result.
    return ask_palette(
        fds_[0], [this](std::string_view q) { return (asked_ += q), true; }, wait);
  }
  int fds_[2];
  std::string asked_;
};

TEST_F(AskPalette, StopsAtTheAttributes) {
  const std::string reply = "\x1b]4;255;rgb:ee/ee/ee\a\x1b[?1;2cx";
  // The reply can be written before the question because the pipe buffers it. The x behind it is a
  // key and must come back in other.
  ASSERT_EQ(write(fds_[1], reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
  const auto start = std::chrono::steady_clock::now();
  const PaletteReplies r = ask(std::chrono::seconds(10));
  // With 10 seconds allowed, an end within 5 shows that the attributes stopped the wait, not the
  // time limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(asked_, palette_query);
  EXPECT_TRUE(r.palette);
  EXPECT_TRUE(r.attributes);
  EXPECT_EQ(r.other, "x");
}

TEST_F(AskPalette, GivesUpWhenNothingAnswers) {
  const PaletteReplies r = ask(std::chrono::milliseconds(30));
  EXPECT_FALSE(r.palette);
  EXPECT_FALSE(r.attributes);
}

}  // namespace
}  // namespace mirald::test
