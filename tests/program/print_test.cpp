// F4 on a real copy: the byte stream the printer takes, the page breaks,
// the retries of a refused byte, and ESC at every point where it is looked
// for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "machine/bios_keys.h"
#include "program/core/image_layout.h"
#include "tests/program/copy_run.h"
#include "tests/support/case_name.h"

namespace mirald::test {
namespace {

using test::PrintTo;

const std::string printer_line = "\xBA    IMPRIMANTE NON PRETE    \xBA";

RunSetup printer_ready(std::uint8_t page_length = 66) {
  RunSetup setup;
  setup.copy.page_length = page_length;
  setup.prepare = [](Pc& pc) { pc.printer().set_selected(true); };
  return setup;
}

RunSetup printer_refusing(int count, std::uint8_t status, std::uint8_t page_length = 66) {
  RunSetup setup = printer_ready(page_length);
  setup.prepare = [count, status](Pc& pc) {
    pc.printer().set_selected(true);
    pc.printer().refuse_next(count, status);
  };
  return setup;
}

// Lines of a text with CR LF ends, with the page break between the CR and
// the LF of the line that ends each sheet of `page` rows: the first sheet
// holds lines 1 to `page`, every later one begins with the blank row of
// that LF and holds `page` - 1 lines more.
std::string paged(int lines, int page) {
  std::string out;
  for (int i = 1, next_break = page; i <= lines; ++i) {
    const bool at_break = i == next_break;
    if (at_break) next_break += std::max(page - 1, 1);
    out += "line " + std::to_string(i) + (at_break ? "\r\f\n" : "\r\n");
  }
  return out;
}

struct StreamCase {
  const char* name;
  std::string text;
  std::uint8_t page_length;
  std::string stream;
};

class PrintStream : public testing::TestWithParam<StreamCase> {};

TEST_P(PrintStream, IsTheTextWithItsPageBreaksAndOneFinalFormFeed) {
  const auto& c = GetParam();
  CopyRun run(c.text, "F4", printer_ready(c.page_length));
  EXPECT_EQ(run.pc().printer().taken(), c.stream);
  EXPECT_FALSE(run.ended());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, PrintStream,
    testing::Values(
        StreamCase{"fewer_lines_than_a_page", numbered_lines(5), 66, numbered_lines(5) + "\f"},
        StreamCase{"one_short_of_a_page", numbered_lines(65), 66, numbered_lines(65) + "\f"},
        StreamCase{"exactly_a_page", numbered_lines(66), 66, paged(66, 66) + "\f"},
        StreamCase{"breaks_fall_between_cr_and_lf", "a\r\nb\r\nc\r\nd\r\n", 3,
                   "a\r\nb\r\nc\r\f\nd\r\n\f"},
        StreamCase{"every_second_line", numbered_lines(5), 2, paged(5, 2) + "\f"},
        StreamCase{"bare_line_feeds_every_line", "a\nb\nc\n", 1, "a\f\nb\f\nc\f\n\f"},
        // No byte went out before a line feed at the very start.
        StreamCase{"leading_line_feed_not_counted", "\nx\ny\n", 2, "\nx\ny\f\n\f"},
        StreamCase{"blank_lines_count", "\r\n\r\n\r\n\r\n", 2, "\r\n\r\f\n\r\f\n\r\f\n\f"},
        StreamCase{"stored_page_length", numbered_lines(150), 66, paged(150, 66) + "\f"},
        StreamCase{"longest_page", numbered_lines(300), 255, paged(300, 255) + "\f"},
        StreamCase{"page_of_200", numbered_lines(450), 200, paged(450, 200) + "\f"},
        StreamCase{"no_page_breaks", numbered_lines(300), 0, numbered_lines(300) + "\f"},
        StreamCase{"bytes_go_out_as_stored", "\t\x82\xC9\x1B\xFF\r\n", 66,
                   "\t\x82\xC9\x1B\xFF\r\n\f"},
        StreamCase{"no_final_line_end", "ab\r\ncd", 66, "ab\r\ncd\f"}),
    case_name);

// Paper: the stream cut into sheets at form feeds; a sheet's rows are its
// line feeds and a last line that no line feed ends. The form feed of a
// break comes between a CR and its LF, so that LF leaves a blank row at
// the top of the next sheet.
std::vector<int> sheet_rows(const std::string& stream) {
  std::vector<int> sheets;
  int line_feeds = 0;
  bool partial_line = false;
  for (char b : stream) {
    if (b == '\f') {
      sheets.push_back(line_feeds + partial_line);
      line_feeds = 0;
      partial_line = false;
    } else if (b == '\n') {
      ++line_feeds;
      partial_line = false;
    } else {
      partial_line = true;
    }
  }
  if (line_feeds || partial_line) sheets.push_back(line_feeds + partial_line);
  return sheets;
}

// Text lengths in lines for a form of `rows` rows.
enum class Lines { one, one_short, exactly, one_over, two_forms, five_forms };

int line_count(Lines lines, int rows) {
  switch (lines) {
    case Lines::one:
      return 1;
    case Lines::one_short:
      return rows - 1;
    case Lines::exactly:
      return rows;
    case Lines::one_over:
      return rows + 1;
    case Lines::two_forms:
      return 2 * rows;
    case Lines::five_forms:
      return 5 * rows;
  }
  return 0;
}

const char* lines_name(Lines lines) {
  static const char* const names[] = {"one",      "one_short", "exactly",
                                      "one_over", "two_forms", "five_forms"};
  return names[static_cast<int>(lines)];
}

void PrintTo(Lines lines, std::ostream* os) { *os << lines_name(lines); }

class PrintOnPaper : public testing::TestWithParam<std::tuple<int, Lines>> {};

TEST_P(PrintOnPaper, EverySheetButTheLastIsFullAndNoneOverflows) {
  const auto [rows, lines] = GetParam();
  const int count = line_count(lines, rows);
  CopyRun run(numbered_lines(count), "F4", printer_ready(static_cast<std::uint8_t>(rows)));
  const std::string stream = run.pc().printer().taken();
  std::string without_breaks = stream;
  std::erase(without_breaks, '\f');
  ASSERT_EQ(without_breaks, numbered_lines(count));
  const std::vector<int> sheets = sheet_rows(stream);
  ASSERT_FALSE(sheets.empty());
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    EXPECT_LE(sheets[i], rows) << "sheet " << i + 1;
    if (i + 1 < sheets.size()) {
      EXPECT_GE(sheets[i], rows - 1) << "sheet " << i + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, PrintOnPaper,
                         testing::Combine(testing::Values(66, 72, 5),
                                          testing::Values(Lines::one, Lines::one_short,
                                                          Lines::exactly, Lines::one_over,
                                                          Lines::two_forms, Lines::five_forms)),
                         [](const auto& info) {
                           return "rows_" + std::to_string(std::get<0>(info.param)) + "_lines_" +
                                  lines_name(std::get<1>(info.param));
                         });

TEST(Print, StartsAtTheTextStartWhateverTheView) {
  CopyRun run(numbered_lines(100), "End F4", printer_ready());
  EXPECT_EQ(run.pc().printer().taken(), paged(100, 66) + "\f");
  EXPECT_GT(run.top_line(), 1);
}

TEST(Print, TheTextLengthPlaysNoPart) {
  CopyRun run(numbered_lines(10), "", printer_ready());
  auto memory = run.pc().segment_memory();
  memory[image::load_offset + image::text_length] = 3;
  memory[image::load_offset + image::text_length + 1] = 0;
  run.more("F4");
  EXPECT_EQ(run.pc().printer().taken(), numbered_lines(10) + "\f");
}

TEST(Print, EverySecondF4PrintsTheWholeTextAgain) {
  CopyRun run("a\nb\nc\n", "F4 F4", printer_ready(2));
  EXPECT_EQ(run.pc().printer().taken(), "a\nb\f\nc\f\n\fa\nb\f\nc\f\n\f");
}

TEST(Print, LeavesTheScreenAsItWas) {
  CopyRun run(numbered_lines(60), "", printer_ready());
  const auto screen = run.pc().video().screen();
  run.more("F4");
  EXPECT_EQ(run.pc().video().screen(), screen);
  EXPECT_EQ(run.cursor(), (Cursor{25, 0}));
}

TEST(Print, APrinterThatIsNotSelectedGetsNothingAndTheWindowIsShown) {
  CopyRun run(numbered_lines(60), "F4");
  EXPECT_EQ(run.row(10).substr(25, 30), printer_line);
  EXPECT_EQ(run.attr(10, 25), 0xCE);
  EXPECT_TRUE(run.pc().printer().taken().empty());
  run.more("Esc");
  EXPECT_FALSE(run.ended());
  EXPECT_EQ(trimmed(run.row(10)), "line 10");
  EXPECT_TRUE(run.pc().printer().taken().empty());
}

struct Refusal {
  const char* name;
  std::uint8_t status;
};

class PrintRefused : public testing::TestWithParam<Refusal> {};

// Each refused attempt is followed by a look at the keyboard, where the
// program waits; the same byte goes out again, neither lost nor doubled.
TEST_P(PrintRefused, RetriesTheSameByteUntilItIsTaken) {
  CopyRun run("abc\r\n", "F4", printer_refusing(3, GetParam().status));
  int waits = 1;
  for (; run.pc().printer().refusing() && waits < 10; ++waits) {
    EXPECT_TRUE(run.pc().printer().taken().empty());
    run.more("");
  }
  EXPECT_EQ(waits, 4);
  EXPECT_EQ(run.pc().printer().taken(), "abc\r\n\f");
}

INSTANTIATE_TEST_SUITE_P(Statuses, PrintRefused,
                         testing::Values(Refusal{"time_out", Printer::time_out},
                                         Refusal{"io_error", Printer::io_error},
                                         Refusal{"out_of_paper", Printer::out_of_paper}),
                         case_name);

// Keys pushed while the first byte is refused, read one per look at the
// keyboard from the look after the next refusal on. On "a LF b LF" with a
// page break at every line feed, the looks then come before: a, the break,
// LF, b, the break, LF.
struct KeysWhilePrinting {
  const char* name;
  std::vector<const char*> keys;
  std::string stream;
};

class PrintStop : public testing::TestWithParam<KeysWhilePrinting> {};

TEST_P(PrintStop, EscEndsPrintingWithExactlyOneFinalFormFeed) {
  const auto& c = GetParam();
  CopyRun run("a\nb\n", "F4", printer_refusing(2, Printer::time_out, 1));
  ASSERT_TRUE(run.pc().printer().refusing());
  for (const char* name : c.keys) run.pc().keyboard().push(*key_named(name));
  run.more("");
  EXPECT_EQ(run.pc().printer().taken(), c.stream);
  EXPECT_TRUE(run.pc().keyboard().empty());
  EXPECT_FALSE(run.ended());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PrintStop,
    testing::Values(
        KeysWhilePrinting{"during_the_retry", {"Esc"}, "\f"},
        KeysWhilePrinting{"at_the_page_break", {"x", "Esc"}, "a\f"},
        KeysWhilePrinting{"after_the_page_break", {"x", "y", "Esc"}, "a\f\f"},
        KeysWhilePrinting{"before_the_second_letter", {"x", "y", "z", "Esc"}, "a\f\n\f"},
        KeysWhilePrinting{"at_the_second_page_break", {"x", "y", "z", "w", "Esc"}, "a\f\nb\f"},
        KeysWhilePrinting{"other_keys_are_dropped", {"x", "Enter", "F1", "q"}, "a\f\nb\f\n\f"}),
    case_name);

class PrintConsumes : public testing::TestWithParam<const char*> {};

// A key pressed while printing never acts as a command afterwards.
TEST_P(PrintConsumes, KeysOtherThanEsc) {
  CopyRun run(numbered_lines(60), std::string("F4 ") + GetParam(),
              printer_refusing(1, Printer::time_out));
  EXPECT_EQ(run.pc().printer().taken(), paged(60, 66) + "\f");
  run.more("");
  EXPECT_FALSE(run.ended());
  EXPECT_EQ(run.top_line(), 1);
  EXPECT_EQ(trimmed(run.row(10)), "line 10");
  EXPECT_FALSE(run.has_file("TEST.TXT"));
}

INSTANTIATE_TEST_SUITE_P(Keys, PrintConsumes,
                         testing::Values("q", "Q", "F10", "PgDn", "F1", "F2", "F4", "Enter"),
                         text_name);

TEST(Print, OutOfPaperStaysOnTheFirstByteUntilEsc) {
  RunSetup setup = printer_ready();
  setup.prepare = [](Pc& pc) {
    pc.printer().set_selected(true);
    pc.printer().set_out_of_paper(true);
  };
  CopyRun run(numbered_lines(60), "F4", setup);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(run.pc().printer().refusing());
    run.more(i % 2 ? "x" : "");
  }
  EXPECT_TRUE(run.pc().printer().taken().empty());
  run.more("Esc");
  // The final form feed goes out unchecked, into a printer with no paper.
  EXPECT_TRUE(run.pc().printer().taken().empty());
  run.more("PgDn");
  EXPECT_EQ(run.top_line(), 23);
}

TEST(Print, TheFinalFormFeedIsNotRetried) {
  // The first letter twice, then the final form feed are refused.
  CopyRun run("ab", "F4 Esc", printer_refusing(3, Printer::time_out));
  EXPECT_EQ(run.pc().printer().taken(), "");
  run.more("q");
  EXPECT_TRUE(run.ended());
  EXPECT_EQ(run.pc().printer().taken(), "");
}

TEST(Print, TheLineCountStartsAgainWithEveryF4) {
  CopyRun run(numbered_lines(3), "F4", printer_refusing(2, Printer::time_out, 2));
  // One key for each byte of "line 1" and its CR LF, then ESC: the first
  // print stops with one line feed counted.
  for (int i = 0; i < 8; ++i) run.pc().keyboard().push(*key_named("x"));
  run.pc().keyboard().push(*key_named("Esc"));
  run.more("");
  ASSERT_EQ(run.pc().printer().take_new(), "line 1\r\n\f");
  run.more("F4");
  EXPECT_EQ(run.pc().printer().take_new(), paged(3, 2) + "\f");
  EXPECT_EQ(run.word(image::print_lines), 1);
}

}  // namespace
}  // namespace mirald::test
