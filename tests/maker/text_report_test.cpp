/*
 * Tests the functions that turn the maker's findings into lines for the user: refused characters,
 * replacements, substitutions, control bytes that the screen does not show, and long lines. The
 * findings are built by hand, without converting a text, and the expected reports are compared
 * word for word, so any change of wording has to be made here too. Character names come from a
 * small file in the format of UnicodeData.txt, written anew for each test of the fixture, which
 * keeps the results independent of the system's own data.
 */
#include "maker/text_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace mirald::test {

using namespace mirald::maker;

namespace {

using test::TempDir;
using test::write_file;

// A few lines in the form of the Unicode Character Database.
constexpr std::string_view unicode_lines =
    "001B;<control>;Cc;0;BN;;;;;N;ESCAPE;;;;\n"
    "00C0;LATIN CAPITAL LETTER A WITH GRAVE;Lu;0;L;0041 0300;;;;N;LATIN CAPITAL LETTER A "
    "GRAVE;;;00E0;\n"
    "2019;RIGHT SINGLE QUOTATION MARK;Pf;0;ON;;;;;N;SINGLE COMMA QUOTATION MARK;;;;\n"
    "4E00;<CJK Ideograph, First>;Lo;0;L;;;;;N;;;;;\n";

// dir must stay declared before names, because members are initialised in that order and names is
// a path inside dir.
class Report : public testing::Test {
 protected:
  Report() { write_file(names, unicode_lines); }
  TempDir dir;
  std::filesystem::path names = dir / "UnicodeData.txt";
};

// Builds one refused character with every field chosen by the test. An empty nearest means that it
// has no near form.
Unconvertible refused(char32_t c, std::size_t count, TextPosition at, Unconvertible::Why why,
                      std::string nearest = "") {
  Unconvertible u{};
  u.c = c;
  u.count = count;
  u.first = at;
  u.why = why;
  u.nearest = std::move(nearest);
  return u;
}

TEST_F(Report, NamesEachCharacterItsCountPlaceAndTheOptionThatTakesIt) {
  using Why = Unconvertible::Why;
  // One character for each way out: À has a near form, the ideograph can just be substituted, and
  // the escape has no option that takes it. The last line of the report sorts them accordingly.
  const UnconvertibleText text({refused(U'À', 2, {1, 1}, Why::no_form, "A"),
                                refused(0x1B, 1, {2, 5}, Why::control),
                                refused(0x4E00, 1, {3, 1}, Why::no_form)});
  // The heading counts distinct characters, 3, and not the 4 occurrences. For the escape the name
  // comes from the older-name field, as its main field holds "<control>", and the character itself
  // is not printed. The ideograph's entry is the start of a range and not a name, so none is
  // shown.
  EXPECT_EQ(refusal_report(text, "t.txt", names),
            (std::vector<std::string>{
                "t.txt: 3 different characters cannot go into a copy, and nothing was written:",
                "  t.txt:1:1: U+00C0 'À' LATIN CAPITAL LETTER A WITH GRAVE, 2 times: no code page "
                "437 form; --transliterate gives 'A'",
                "  t.txt:2:5: U+001B ESCAPE, 1 time: a control character that the screen does not "
                "show",
                "  t.txt:3:1: U+4E00 '一', 1 time: no code page 437 form, and none near it",
                "--transliterate would replace 1 of them; --substitute would put '?' in place "
                "of the one with no near form; the text must lose the others"}));
  // With a single refused character the closing advice says "it" and mentions just the option that
  // helps.
  const UnconvertibleText formless({refused(0x23AA, 3, {1, 1}, Why::no_form)});
  EXPECT_EQ(refusal_report(formless, "t.txt", names).back(),
            "--substitute would put '?' in place of it");
  const UnconvertibleText control({refused(0x1B, 1, {1, 1}, Why::control)});
  EXPECT_EQ(refusal_report(control, "t.txt", names).back(),
            "no option takes it: the text must lose it");
}

// A missing names file is no error: the report loses the names and nothing else. The apostrophe as
// replacement is put in double quotes, since single ones would make it unreadable.
TEST_F(Report, LeavesNamesOutWhenTheSystemHasNoUnicodeData) {
  const UnconvertibleText text({refused(U'’', 1, {1, 4}, Unconvertible::Why::no_form, "'")});
  EXPECT_EQ(refusal_report(text, "t.txt", dir / "none.txt"),
            (std::vector<std::string>{
                "t.txt: 1 character cannot go into a copy, and nothing was written:",
                "  t.txt:1:4: U+2019 '’', 1 time: no code page 437 form; --transliterate gives "
                "\"'\"",
                "--transliterate would replace it with its nearest form"}));
}

TEST_F(Report, TellsWhatTransliterationReplaced) {
  Replacement r{};
  r.c = U'’';
  r.count = 3;
  r.first = {2, 7};
  r.by = "'";
  Replacement e{};
  e.c = U'…';
  e.count = 1;
  e.first = {4, 1};
  e.by = "...";
  // Here the heading counts occurrences, 3 + 1 = 4. The ellipsis is not in the names file, so its
  // line goes without a name.
  EXPECT_EQ(replacement_report({r, e}, "t.txt", names),
            (std::vector<std::string>{
                "t.txt: 4 characters replaced by the nearest code page 437 form:",
                "  t.txt:2:7: U+2019 '’' RIGHT SINGLE QUOTATION MARK -> \"'\", 3 times",
                "  t.txt:4:1: U+2026 '…' -> '...', 1 time"}));
  // Nothing replaced means no lines at all, not even a heading.
  EXPECT_TRUE(replacement_report({}, "t.txt", names).empty());
}

TEST_F(Report, TellsWhatWasSubstitutedAndWhichControlBytesTheScreenDoesNotShow) {
  Replacement bar{};
  bar.c = 0x23AA;
  bar.count = 4;
  bar.first = {3, 9};
  bar.by = "?";
  // The copy keeps "?" as its replacement; character, count and place are set anew.
  Replacement han = bar;
  han.c = 0x4E00;
  han.count = 1;
  han.first = {5, 1};
  // The heading already says what the replacement is, so the lines give just the characters with
  // their counts, 4 + 1 = 5 in all.
  EXPECT_EQ(substitution_report({bar, han}, "t.txt", names),
            (std::vector<std::string>{
                "t.txt: 5 characters with no code page 437 form replaced by '?':",
                "  t.txt:3:9: U+23AA '⎪', 4 times", "  t.txt:5:1: U+4E00 '一', 1 time"}));
  Replacement picture{};
  picture.c = 0x241B;
  picture.count = 1;
  picture.first = {1, 2};
  // The replacement is a raw control byte, which the report must write as a number, 1Bh, and not
  // send to the terminal.
  picture.by = "\x1B";
  EXPECT_EQ(unseen_report({picture}, "t.txt", names),
            (std::vector<std::string>{
                "t.txt: 1 character taken as control bytes, which the screen shows nothing for:",
                "  t.txt:1:2: U+241B '␛' -> byte 1Bh, 1 time"}));
  EXPECT_TRUE(substitution_report({}, "t.txt", names).empty());
  EXPECT_TRUE(unseen_report({}, "t.txt", names).empty());
}

TEST(LongLineReport, NamesTheFirstFewThenCountsTheRest) {
  std::vector<LongLine> lines;
  for (std::size_t i = 1; i <= long_lines_named + 3; ++i) lines.push_back({i * 10, 80 + i});
  lines[1].by_tabs = true;
  const std::vector<std::string> report = long_line_report(lines, "t.txt");
  // One report line for each named line and a last one that counts the other three.
  ASSERT_EQ(report.size(), long_lines_named + 1);
  EXPECT_EQ(report[0],
            "t.txt:10: the line is 81 columns wide, and the screen shows 80 (--wrap breaks it)");
  EXPECT_EQ(report[1],
            "t.txt:20: the line is 82 columns wide, each TAB taking four, and the screen shows 80 "
            "(--expand-tabs keeps its columns)");
  EXPECT_EQ(report.back(), "t.txt: 3 more lines are wider than 80 columns");
  // When all the lines are named, the counting line is left out.
  EXPECT_EQ(long_line_report({lines[0]}, "t.txt").size(), 1u);
  // Exactly one line too many tests the singular wording.
  lines.resize(long_lines_named + 1);
  EXPECT_EQ(long_line_report(lines, "t.txt").back(), "t.txt: 1 more line is wider than 80 columns");
}

}  // namespace
}  // namespace mirald::test
