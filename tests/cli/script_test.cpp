/*
 * Checks how the words of a key script become input tokens and how wrong words are refused. Two
 * tables do most of the work: one pairs a word with the token that parse_token must return, the
 * other pairs a word with the exact text of the ScriptError it must throw. The last tests go
 * through parse_script, which cuts a string at blanks and either gives the tokens in order or
 * throws for the script as a whole.
 */
#include "cli/script.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_name.h"

namespace mirald::test {

using namespace mirald::cli;

namespace {

using test::PrintTo;

struct TokenCase {
  const char* word;
  Token token;
};

// Googletest takes letters, digits and underscores in a test name and needs the names within a
// suite to differ, so words such as "?", "/" and "move:+1" cannot serve as they stand.
std::string label(const TokenCase& c) { return name_of_text(c.word); }

class ParseToken : public ::testing::TestWithParam<TokenCase> {};

TEST_P(ParseToken, GivesTheInputItNames) {
  EXPECT_EQ(parse_token(GetParam().word), GetParam().token) << GetParam().word;
}

// A Key pairs a character with the code of the key pressed: "?" and "/" share 0x35 and differ in
// the character, while keys without a character, such as Up, have 0 there. C-Break gives a Break
// and not a Key. A row count may carry either sign, and 0 is a valid move.
INSTANTIATE_TEST_SUITE_P(
    Tokens, ParseToken,
    ::testing::Values(TokenCase{"Esc", Key{0x1B, 0x01}}, TokenCase{"Enter", Key{0x0D, 0x1C}},
                      TokenCase{"Space", Key{0x20, 0x39}}, TokenCase{"Tab", Key{0x09, 0x0F}},
                      TokenCase{"Backspace", Key{0x08, 0x0E}}, TokenCase{"Up", Key{0, 0x48}},
                      TokenCase{"Down", Key{0, 0x50}}, TokenCase{"PgUp", Key{0, 0x49}},
                      TokenCase{"PgDn", Key{0, 0x51}}, TokenCase{"Home", Key{0, 0x47}},
                      TokenCase{"End", Key{0, 0x4F}}, TokenCase{"F1", Key{0, 0x3B}},
                      TokenCase{"F10", Key{0, 0x44}}, TokenCase{"C-Home", Key{0, 0x77}},
                      TokenCase{"C-PgUp", Key{0, 0x84}}, TokenCase{"C-PgDn", Key{0, 0x76}},
                      TokenCase{"C-c", Key{0x03, 0x2E}}, TokenCase{"a", Key{'a', 0x1E}},
                      TokenCase{"Q", Key{'Q', 0x10}}, TokenCase{"?", Key{'?', 0x35}},
                      TokenCase{"/", Key{'/', 0x35}}, TokenCase{":", Key{':', 0x27}},
                      TokenCase{"C-Break", Break{}}, TokenCase{"click:left", Click{Button::left}},
                      TokenCase{"click:middle", Click{Button::middle}},
                      TokenCase{"press:right", Press{Button::right}},
                      TokenCase{"release:left", Release{Button::left}},
                      TokenCase{"move:3", Move{3}}, TokenCase{"move:-2", Move{-2}},
                      TokenCase{"move:+1", Move{1}}, TokenCase{"move:0", Move{0}}),
    label_name);

struct BadCase {
  const char* word;
  const char* message;
};

std::string label(const BadCase& c) { return name_of_text(c.word); }

class ParseBadToken : public ::testing::TestWithParam<BadCase> {};

TEST_P(ParseBadToken, IsRefusedWithItsName) {
  try {
    parse_token(GetParam().word);
    FAIL() << GetParam().word << " was taken";
  } catch (const ScriptError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().message);
  }
}

// Case matters, so "esc" fails although "Esc" is a key. A known prefix with a bad rest gets a
// message of its own, while "drag:" is no such prefix and falls back to the one for unknown keys.
// "move:2x" must not pass as 2.
INSTANTIATE_TEST_SUITE_P(
    Tokens, ParseBadToken,
    ::testing::Values(BadCase{"XYZ", "unknown key 'XYZ'"}, BadCase{"esc", "unknown key 'esc'"},
                      BadCase{"F11", "unknown key 'F11'"}, BadCase{"C-x", "unknown key 'C-x'"},
                      BadCase{"\x01", "unknown key '\x01'"}, BadCase{"\xE9", "unknown key '\xE9'"},
                      BadCase{"click:", "unknown mouse button in 'click:' (left, right or middle)"},
                      BadCase{"press:Left",
                              "unknown mouse button in 'press:Left' (left, right or middle)"},
                      BadCase{"move:", "bad row count in 'move:'"},
                      BadCase{"move:x", "bad row count in 'move:x'"},
                      BadCase{"move:2x", "bad row count in 'move:2x'"},
                      BadCase{"move:+", "bad row count in 'move:+'"},
                      BadCase{"drag:left", "unknown key 'drag:left'"}),
    label_name);

TEST(ParseScript, SplitsAtAnyRunOfBlanks) {
  std::vector<Token> expected = {Key{0, 0x51}, Key{'q', 0x10}, Click{Button::left}, Break{}};
  EXPECT_EQ(parse_script("  PgDn\tq   click:left C-Break "), expected);
}

TEST(ParseScript, EmptyScriptGivesNoTokens) {
  EXPECT_TRUE(parse_script("").empty());
  EXPECT_TRUE(parse_script(" \t ").empty());
}

// The wrong word comes third: parse_script must throw and not return the two Down tokens before
// it.
TEST(ParseScript, ABadTokenAnywhereRefusesTheScript) {
  EXPECT_THROW(parse_script("Down Down Sown Down"), ScriptError);
}

}  // namespace
}  // namespace mirald::test
