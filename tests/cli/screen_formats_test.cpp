/*
 * Checks the forms in which a captured screen is written out: plain text, JSON, ANSI sequences and
 * a HTML page. The fixture holds a blank Snapshot, a test puts bytes and attributes into its
 * cells, and the output is split into lines, parsed or searched. Colours are tested through tables
 * of attribute, video mode and whether bit 7 means a bright background or blinking. One test also
 * holds the ANSI form against what the terminal painter leaves behind.
 */
#include "cli/screen_formats.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "terminal/screen_painter.h"
#include "tests/support/case_name.h"

namespace mirald::test {

using namespace mirald::cli;

namespace {

using test::PrintTo;

// Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx), which gives one per
// character: "é" is C3 A9 and counts once. The text has to be valid UTF-8.
std::size_t code_points(const std::string& utf8) {
  std::size_t n = 0;
  for (unsigned char c : utf8)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// A newline at the very end gives no extra empty line, so a screen of 25 ended lines yields 25
// entries.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

// A grey-on-black screen of blanks that each test writes into.
class ScreenFormat : public ::testing::Test {
 protected:
  ScreenFormat() {
    // A cell is two bytes, the character first and its attribute second, hence the step of 2.
    for (std::size_t i = 0; i < shot.cells.size(); i += 2) {
      shot.cells[i] = ' ';
      shot.cells[i + 1] = 0x07;
    }
    // Rows run from 0 to 24, so row 25 puts the cursor below the visible screen.
    shot.cursor = {25, 0};
  }
  // Writes bytes along a row in one attribute. Row 2, column 5 is cell 165 and so starts at byte
  // 330. Nothing wraps or stops at column 79: a longer text runs on into the next row, so the
  // caller must keep it within the screen.
  void put(int row, int column, std::string_view bytes, std::uint8_t attr) {
    for (char byte : bytes) {
      shot.cells[(row * 80 + column) * 2] = static_cast<std::uint8_t>(byte);
      shot.cells[(row * 80 + column) * 2 + 1] = attr;
      ++column;
    }
  }
  Snapshot shot;
};

TEST_F(ScreenFormat, TextIs25LinesOf80Glyphs) {
  // In code page 437 these bytes are the double-line corner, bar and corner; 82h further down is
  // "é". The second put fills the very last cell of the screen.
  put(0, 0, "\xC9\xCD\xBB", 0x70);
  put(24, 79, "\x82", 0x07);
  std::string text = screen_text(shot);
  ASSERT_EQ(text.back(), '\n');
  std::vector<std::string> rows = lines(text);
  ASSERT_EQ(rows.size(), 25u);
  for (const std::string& row : rows) EXPECT_EQ(code_points(row), 80u);
  EXPECT_TRUE(rows[0].starts_with("╔═╗ "));
  EXPECT_TRUE(rows[24].ends_with(" é"));
}

TEST_F(ScreenFormat, TextShowsGlyphsOfControlBytesAndZeroAsBlank) {
  // The length is given because the bytes include a zero, at which a plain literal would end. The
  // four glyphs and 76 blanks make up the 80 columns.
  put(5, 0, std::string_view("\x01\x00\x7F\x1A", 4), 0x07);
  EXPECT_EQ(lines(screen_text(shot))[5], "☺ ⌂→" + std::string(76, ' '));
}

TEST_F(ScreenFormat, JsonHasExactlyItsKeysAndShapes) {
  shot.palette = {{0, 1}, {1, 14}};
  shot.border = 1;
  shot.mode = 3;
  shot.printed = "A\r\n\x0C";
  put(2, 5, "x", 0xAB);
  nlohmann::json json = nlohmann::json::parse(screen_json(shot));
  std::set<std::string> keys;
  for (auto& [key, value] : json.items()) keys.insert(key);
  EXPECT_EQ(keys, (std::set<std::string>{"chars", "codes", "attrs", "cursor", "cursor_visible",
                                         "mode", "ended", "palette", "border", "printer"}));
  ASSERT_EQ(json["chars"].size(), 25u);
  ASSERT_EQ(json["attrs"].size(), 25u);
  const auto lower_hex = [](const std::string& s) {
    // A row of codes or attributes has two hex digits for each of its 80 cells, which makes 160.
    return s.size() == 160 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
  };
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(code_points(json["chars"][row].get<std::string>()), 80u);
    EXPECT_TRUE(lower_hex(json["attrs"][row].get<std::string>())) << row;
    EXPECT_TRUE(lower_hex(json["codes"][row].get<std::string>())) << row;
  }
  // Indexing by byte works here because the five blanks before the "x" take one byte each in
  // UTF-8.
  EXPECT_EQ(json["chars"][2].get<std::string>()[5], 'x');
  // Column 5 starts at digit 10, and 78 is the code of "x". Digits 12 and 13 belong to the
  // untouched cell after it, a blank (20) in attribute 07.
  EXPECT_EQ(json["codes"][2].get<std::string>().substr(10, 2), "78");
  EXPECT_EQ(json["codes"][2].get<std::string>().substr(12, 2), "20");
  EXPECT_EQ(json["attrs"][2].get<std::string>().substr(10, 2), "ab");
  EXPECT_EQ(json["attrs"][2].get<std::string>().substr(12, 2), "07");
  EXPECT_EQ(json["cursor"], nlohmann::json::array({25, 0}));
  EXPECT_EQ(json["cursor_visible"], false);
  EXPECT_EQ(json["mode"], 3);
  EXPECT_EQ(json["ended"], false);
  EXPECT_EQ(json["palette"], nlohmann::json::parse("[[0, 1], [1, 14]]"));
  EXPECT_EQ(json["border"], 1);
  // Printed bytes are given in hex, so control bytes need no escaping: "A", carriage return, line
  // feed and form feed.
  EXPECT_EQ(json["printer"], "410d0a0c");
}

TEST_F(ScreenFormat, JsonOfAnEndedMonoScreenWithNoPalette) {
  shot.mode = 7;
  shot.ended = true;
  shot.cursor = {3, 17};
  shot.cursor_visible = true;
  nlohmann::json json = nlohmann::json::parse(screen_json(shot));
  EXPECT_EQ(json["mode"], 7);
  EXPECT_EQ(json["ended"], true);
  EXPECT_EQ(json["cursor"], nlohmann::json::array({3, 17}));
  EXPECT_EQ(json["cursor_visible"], true);
  // Without palette changes or printing the keys are still there, holding an empty array and an
  // empty string.
  EXPECT_EQ(json["palette"], nlohmann::json::array());
  EXPECT_EQ(json["printer"], "");
}

TEST_F(ScreenFormat, JsonEscapesQuotesAndBackslashes) {
  put(7, 0, "\"a\\b\"", 0x07);
  // The quoted text fills columns 0 to 4, and these three bytes follow it, the zero showing as a
  // blank; 72 blanks remain. The comparison is made after parsing, so it checks that the escaping
  // can be undone.
  put(7, 5, std::string_view("\x00\x01\xB3", 3), 0x07);
  nlohmann::json json = nlohmann::json::parse(screen_json(shot));
  EXPECT_EQ(json["chars"][7].get<std::string>(), "\"a\\b\" ☺│" + std::string(72, ' '));
}

TEST_F(ScreenFormat, AnsiSetsColoursOncePerRunAndResetsEachLine) {
  put(1, 0, "AB", 0x1E);
  std::vector<std::string> rows = lines(screen_ansi(shot, false));
  ASSERT_EQ(rows.size(), 25u);
  for (const std::string& row : rows) EXPECT_TRUE(row.ends_with("\x1b[0m")) << row;
  EXPECT_EQ(rows[0], "\x1b[0;37;40m" + std::string(80, ' ') + "\x1b[0m");
  // Attribute 1E is colour 14 on colour 1. Yellow becomes 93, and blue becomes 44, not 41, because
  // ANSI numbers red and blue the other way round from the PC. "AB" shares one sequence, and the
  // 78 blanks after it share another.
  EXPECT_EQ(rows[1], "\x1b[0;93;44mAB\x1b[0;37;40m" + std::string(78, ' ') + "\x1b[0m");
}

struct AnsiCase {
  std::uint8_t attr;
  int mode;
  bool bright_background;
  const char* sgr;
};

std::string label(const AnsiCase& c) {
  char name[32];
  std::snprintf(name, sizeof name, "Attr%02XMode%d%s", c.attr, c.mode,
                c.bright_background ? "Bright" : "");
  return name;
}

class AnsiColours : public ScreenFormat, public ::testing::WithParamInterface<AnsiCase> {};

TEST_P(AnsiColours, StartTheRow) {
  put(0, 0, "x", GetParam().attr);
  shot.mode = GetParam().mode;
  std::string first = lines(screen_ansi(shot, GetParam().bright_background))[0];
  EXPECT_TRUE(first.starts_with(std::string(GetParam().sgr) + "x")) << first;
}

// In colour mode, 9F without bright backgrounds is blinking (5) white on blue (44); with them the
// background is colour 9, written 104, and nothing blinks. In mode 7 colours are dropped: 01 turns
// into underlining (4), 70 into black on white, and 1E looks the same as 0F.
INSTANTIATE_TEST_SUITE_P(Attributes, AnsiColours,
                         ::testing::Values(AnsiCase{0x00, 3, false, "\x1b[0;30;40m"},
                                           AnsiCase{0x4F, 3, false, "\x1b[0;97;41m"},
                                           AnsiCase{0x78, 3, false, "\x1b[0;90;47m"},
                                           AnsiCase{0x9F, 3, false, "\x1b[0;5;97;44m"},
                                           AnsiCase{0x9F, 3, true, "\x1b[0;97;104m"},
                                           AnsiCase{0xE1, 3, true, "\x1b[0;34;103m"},
                                           AnsiCase{0x01, 7, false, "\x1b[0;4;37;40m"},
                                           AnsiCase{0x70, 7, false, "\x1b[0;30;47m"},
                                           AnsiCase{0x0F, 7, false, "\x1b[0;97;40m"},
                                           AnsiCase{0x1E, 7, false, "\x1b[0;97;40m"}),
                         label_name);

// The ANSI format and the last screen the runner leaves in a 16-colour
// terminal show every attribute alike, in either adapter.
TEST_F(ScreenFormat, AnsiShowsEachAttributeAsTheRunnerLeavesIt) {
  for (const int mode : {3, 7})
    for (const bool bright_background : {false, true})
      for (int attr = 0; attr < 256; ++attr) {
        put(0, 0, "x", static_cast<std::uint8_t>(attr));
        shot.mode = mode;
        const std::string ansi = screen_ansi(shot, bright_background);
        terminal::Frame frame{shot.cells, shot.cursor, false};
        // The painter is asked for sixteen colours because the ANSI form uses those codes; with
        // another colour depth the sequences could differ though the look is meant to be the same.
        const std::string left = terminal::leave_on_screen(
            frame, {mode == 7, terminal::ColourDepth::sixteen, bright_background});
        // What stands before the "x" is the whole lead-in for the first cell, and the sequences
        // themselves contain no "x". The ASSERT stops at the first attribute that differs instead
        // of listing hundreds.
        ASSERT_EQ(ansi.substr(0, ansi.find('x')), left.substr(0, left.find('x')))
            << "mode " << mode << " attribute " << attr << " bright " << bright_background;
      }
}

TEST_F(ScreenFormat, HtmlIsAStandalonePageOfOnePre) {
  std::string html = screen_html(shot, false);
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>"));
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(html.find("monospace"), std::string::npos);
  EXPECT_EQ(count(html, "<pre"), 1u);
  EXPECT_EQ(count(html, "</pre>"), 1u);
  EXPECT_TRUE(html.ends_with("</html>\n"));
}

TEST_F(ScreenFormat, HtmlEscapesMarkup) {
  put(3, 0, "<b>&\"", 0x07);
  std::string html = screen_html(shot, false);
  EXPECT_NE(html.find("&lt;b&gt;&amp;&quot;"), std::string::npos);
  // The page uses no <b> element of its own, so finding one would mean the screen's text got
  // through as markup.
  EXPECT_EQ(html.find("<b>"), std::string::npos);
}

TEST_F(ScreenFormat, HtmlMergesRunsOfEqualAttributes) {
  // A blank screen has one run per row, so 25 spans. "abc" and "d" are put separately but touch
  // and share an attribute, so row 4 becomes blanks, text, blanks: 27. The "e" further on adds its
  // own run and one more of blanks: 29.
  EXPECT_EQ(count(screen_html(shot, false), "<span"), 25u);
  put(4, 10, "abc", 0x1E);
  put(4, 13, "d", 0x1E);
  EXPECT_EQ(count(screen_html(shot, false), "<span"), 27u);
  put(4, 20, "e", 0x1E);
  EXPECT_EQ(count(screen_html(shot, false), "<span"), 29u);
}

TEST_F(ScreenFormat, HtmlUsesTheCgaPalette) {
  put(0, 0, "\xC4", 0x1E);
  std::string html = screen_html(shot, false);
  EXPECT_NE(html.find(".f14{color:#FFFF55}"), std::string::npos);
  EXPECT_NE(html.find(".b1{background:#0000AA}"), std::string::npos);
  // Colour 6 is the exception in the CGA palette: brown, AA5500, where the plain pattern would
  // give a dark yellow, AAAA00.
  EXPECT_NE(html.find(".f6{color:#AA5500}"), std::string::npos);
  // The page defines the bright background classes too, even though no cell can use them in this
  // call.
  EXPECT_NE(html.find(".b8{background:#555555}"), std::string::npos);
  EXPECT_NE(html.find("<span class=\"f14 b1\">─</span>"), std::string::npos);
}

struct HtmlCase {
  std::uint8_t attr;
  int mode;
  bool bright_background;
  const char* span;
};

std::string label(const HtmlCase& c) {
  char name[32];
  std::snprintf(name, sizeof name, "Attr%02XMode%d%s", c.attr, c.mode,
                c.bright_background ? "Bright" : "");
  return name;
}

class HtmlClasses : public ScreenFormat, public ::testing::WithParamInterface<HtmlCase> {};

TEST_P(HtmlClasses, NameTheLook) {
  put(0, 0, "x", GetParam().attr);
  shot.mode = GetParam().mode;
  std::string html = screen_html(shot, GetParam().bright_background);
  EXPECT_NE(html.find(std::string(GetParam().span) + "x</span>"), std::string::npos) << html;
}

// In colour mode, 8F blinks (class k) on background 0, or stands still on background 8 when bright
// backgrounds are on. In mode 7, 09 is bright and underlined (u), and 88 is one of the attributes
// that a monochrome adapter shows as nothing, so it becomes black on black without the blink
// class.
INSTANTIATE_TEST_SUITE_P(Attributes, HtmlClasses,
                         ::testing::Values(HtmlCase{0x8F, 3, false, "<span class=\"f15 b0 k\">"},
                                           HtmlCase{0x8F, 3, true, "<span class=\"f15 b8\">"},
                                           HtmlCase{0x70, 7, false, "<span class=\"f0 b7\">"},
                                           HtmlCase{0x09, 7, false, "<span class=\"f15 b0 u\">"},
                                           HtmlCase{0x88, 7, false, "<span class=\"f0 b0\">"}),
                         label_name);

}  // namespace
}  // namespace mirald::test
