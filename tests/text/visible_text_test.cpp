/*
 * Checks that text meant for a terminal keeps its ordinary characters, while controls and
 * invisible or reordering characters become U+ names and bytes that are not UTF-8 become \xNN. The
 * table drives visible_text() over whole strings; the last test calls visible_char() and
 * code_point() on single characters.
 */
#include "text/visible_text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_name.h"

namespace mirald::test {
namespace {

using test::PrintTo;

struct Shown {
  const char* name;
  // A std::string, since a text may hold a zero byte; the "Nul" row gives its length of 3 for that
  // reason.
  std::string text;
  std::string shown;
};

class VisibleText : public testing::TestWithParam<Shown> {};

TEST_P(VisibleText, ShowsWhatATerminalWouldObeyAsCodePoints) {
  EXPECT_EQ(visible_text(GetParam().text), GetParam().shown);
}

// Some literals are split because a hex escape takes every hex digit that follows: "\x9b31m" would
// read as one escape. Several rows also test the edge of a range: U+2064 is named while U+2065
// passes unchanged. For the surrogate, ED is refused first, then A0 and 80 are each refused as a
// lead byte.
INSTANTIATE_TEST_SUITE_P(
    Texts, VisibleText,
    testing::Values(
        Shown{"Plain", "notes.txt", "notes.txt"},
        Shown{"FrenchKept", "À l’été « œuvre » ─┼", "À l’été « œuvre » ─┼"},
        Shown{"Escape", "a\x1b[2Jb", "aU+001B[2Jb"},
        Shown{"TabAndLineEnds", "a\tb\r\n", "aU+0009bU+000DU+000A"},
        Shown{"Nul", std::string("a\0b", 3), "aU+0000b"}, Shown{"Delete", "\x7f", "U+007F"},
        Shown{"C1Csi",
              "\xc2\x9b"
              "31m",
              "U+009B31m"},
        Shown{"C1Next", "\xc2\x85", "U+0085"},
        Shown{"RightToLeftOverride",
              "txt.\xe2\x80\xae"
              "exe",
              "txt.U+202Eexe"},
        Shown{"Embeddings", "\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad",
              "U+202AU+202BU+202CU+202D"},
        Shown{"Isolates", "\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
              "U+2066U+2067U+2068U+2069"},
        Shown{"Marks", "\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "U+200EU+200FU+061C"},
        Shown{"Separators", "\xe2\x80\xa8\xe2\x80\xa9", "U+2028U+2029"},
        Shown{"SoftHyphenAndZeroWidth",
              "a\xc2\xad\xe2\x80\x8b\xe2\x80\x8c\xe2\x80\x8d"
              "b",
              "aU+00ADU+200BU+200CU+200Db"},
        Shown{"WordJoinerAndInvisibleOperators", "\xe2\x81\xa0\xe2\x81\xa1\xe2\x81\xa4\xe2\x81\xa5",
              "U+2060U+2061U+2064\xe2\x81\xa5"},
        Shown{"ByteOrderMark", "\xef\xbb\xbfnotes", "U+FEFFnotes"},
        Shown{"Annotations", "\xef\xbf\xb9\xef\xbf\xbb\xef\xbf\xbc", "U+FFF9U+FFFB\xef\xbf\xbc"},
        Shown{"Tags", "\xf3\xa0\x80\x81\xf3\xa0\x81\x81\xf3\xa0\x81\xbf", "U+E0001U+E0041U+E007F"},
        Shown{"InvalidBytes", "a\xff\xc3", "a\\xFF\\xC3"},
        Shown{"OverlongSlash", "\xc0\xaf", "\\xC0\\xAF"},
        Shown{"Surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"}),
    case_name);

TEST(VisibleChar, NamesControlsAndKeepsCharacters) {
  EXPECT_EQ(visible_char(U'\x1b'), "U+001B");
  EXPECT_EQ(visible_char(U'\u202e'), "U+202E");
  EXPECT_EQ(visible_char(U'À'), "À");
  EXPECT_EQ(visible_char(U'\U0001F600'), "\xf0\x9f\x98\x80");
  // Four digits are the least that code_point() writes, so a character above U+FFFF gets five
  // here.
  EXPECT_EQ(code_point(U'\U0001F600'), "U+1F600");
}

}  // namespace
}  // namespace mirald::test
