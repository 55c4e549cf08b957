/*
 * Checks the painter by replaying its output: paint turns a Frame into bytes, TerminalModel
 * applies them, and expect_shows compares the model with the Frame cell by cell. A paint given a
 * previous frame is meaningful only on a model that already shows that frame, so such tests first
 * apply a full paint, made with nullptr. expect_shows takes its expected colours from sgr itself,
 * which is why the SgrTable cases pin sgr to literal strings. The remaining tests cover where the
 * screen is placed on a larger or shorter terminal, and the rows that leave_on_screen writes.
 */
#include "terminal/screen_painter.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "terminal_model.h"
#include "tests/support/case_name.h"
#include "text/cp437.h"

namespace mirald::test {

using namespace mirald::terminal;

namespace {

using test::PrintTo;

constexpr std::uint8_t text_attr = 0x0F;

// Cells are byte pairs, character then attribute, hence the step of 2.
Frame blank_frame(std::uint8_t attr = text_attr) {
  Frame f;
  for (std::size_t i = 0; i < f.cells.size(); i += 2) {
    f.cells[i] = ' ';
    f.cells[i + 1] = attr;
  }
  // Row 25 is one past the last row, 24, so the cursor starts off the screen. Tests that need it
  // shown set both the position and cursor_visible.
  f.cursor = {25, 0};
  return f;
}

// The caller must keep row and column on the screen. Row 12, column 40 is cell 1000, so its
// character goes to byte 2000 and its attribute to byte 2001.
void set(Frame& f, int row, int column, std::uint8_t ch, std::uint8_t attr) {
  const auto i = static_cast<std::size_t>((row * Video::columns + column) * 2);
  f.cells[i] = ch;
  f.cells[i + 1] = attr;
}

// Strips the two bytes of "\x1b[" and the final "m", which leaves the form that TerminalModel
// stores with each cell: "\x1b[0;93;41m" has 10 bytes, and the 7 from offset 2 are "0;93;41".
std::string params(std::uint8_t attr, const PaintStyle& style) {
  const std::string s = sgr(attr, style);
  return s.substr(2, s.size() - 3);
}

// What the terminal must show for every cell of `f`.
// What the terminal must show for every cell of `f`, placed `at`.
void expect_shows(const TerminalModel& t, const Frame& f, const PaintStyle& style,
                  const Placement& at = {}) {
  // Rows above first_row do not fit on the terminal and are not checked. With a placement of {1,
  // 0, 0}, row 1 of the frame is expected on row 0 of the terminal.
  for (int r = at.first_row; r < Video::rows; ++r)
    for (int c = 0; c < Video::columns; ++c) {
      const auto i = static_cast<std::size_t>((r * Video::columns + c) * 2);
      const auto ch = f.cells[i];
      const int tr = r - at.first_row + at.top, tc = c + at.left;
      // Character 0 is expected as a space, whatever the glyph table gives for it. An ASSERT stops
      // at the first wrong cell, so a shifted screen gives one failure and not thousands, but it
      // only leaves this function and the calling test goes on.
      ASSERT_EQ(t.at(tr, tc).glyph, ch == 0 ? U' ' : cp437::glyph(ch)) << r << "," << c;
      ASSERT_EQ(t.at(tr, tc).sgr, params(f.cells[i + 1], style)) << r << "," << c;
    }
  EXPECT_EQ(t.cursor_shown(), f.cursor_visible);
  // The painter may leave a hidden cursor anywhere, so its position counts only while it is shown.
  if (f.cursor_visible) {
    EXPECT_EQ(t.row(), f.cursor.row - at.first_row + at.top);
    EXPECT_EQ(t.column(), f.cursor.column + at.left);
  }
}

// glibc's own code page 437 table, as an independent oracle.
std::u32string iconv_cp437(const std::string& bytes) {
  // The byte order is named because plain UTF-32 would make iconv write a byte order mark first,
  // and `out` has room for exactly one code point per input byte.
  iconv_t cd = iconv_open("UTF-32LE", "CP437");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string in = bytes;
  std::u32string out(bytes.size(), U'\0');
  char* src = in.data();
  char* dst = reinterpret_cast<char*>(out.data());
  std::size_t left = in.size(), room = out.size() * 4;
  EXPECT_NE(iconv(cd, &src, &left, &dst, &room), static_cast<std::size_t>(-1));
  iconv_close(cd);
  return out;
}

TEST(ScreenPainter, FullPaintShowsEveryByteAsItsCodePage437Glyph) {
  Frame f = blank_frame();
  // The bytes run 80 to a row, so byte 0x80 (128) lands on row 1, column 48, and byte 255 on row
  // 3, column 15. The lookups below use the same division.
  for (int b = 0; b < 256; ++b) set(f, b / 80, b % 80, static_cast<std::uint8_t>(b), 0x07);
  TerminalModel t(Video::rows, Video::columns);
  t.apply(paint(nullptr, f, {}));
  expect_shows(t, f, {});
  // Only the upper half is compared with iconv, which maps the codes below 0x20 to control
  // characters and not to the glyphs of the screen.
  std::string high;
  for (int b = 0x80; b < 0x100; ++b) high += static_cast<char>(b);
  const std::u32string oracle = iconv_cp437(high);
  for (int b = 0x80; b < 0x100; ++b)
    EXPECT_EQ(t.at(b / 80, b % 80).glyph, oracle[static_cast<std::size_t>(b - 0x80)])
        << "byte " << b;
  EXPECT_EQ(t.at(0, 0x20).glyph, U' ');
  EXPECT_EQ(t.at(0, 'A').glyph, U'A');
  EXPECT_EQ(t.at(0, 0).glyph, U' ') << "character 0 is a blank cell";
}

// `expected` holds just the parameters; the test adds the introducer and the final "m".
struct SgrCase {
  const char* name;
  std::uint8_t attr;
  PaintStyle style;
  const char* expected;
};

class SgrTable : public testing::TestWithParam<SgrCase> {};

// The whole string is compared, so the order of the parameters is fixed too: blink stands before
// bold in eight colours ("0;5;1;33;44") but after it without colours ("0;1;5").
TEST_P(SgrTable, GivesTheRendition) {
  EXPECT_EQ(sgr(GetParam().attr, GetParam().style),
            std::string("\x1b[") + GetParam().expected + "m");
}

using enum ColourDepth;
// The three values of a style are the monochrome looks, the colour depth, and whether bit 7 gives
// a bright background instead of blinking. The cases that use this one need the defaults to mean
// colour, sixteen and blinking.
constexpr PaintStyle colour16{};
// With eight colours there are no codes for bright ones, so a bright foreground becomes bold plus
// its dark colour: 0x4E gives "1;33;41" where colour16 gives "93;41".
constexpr PaintStyle colour8{false, eight, false};
constexpr PaintStyle bright16{false, sixteen, true};
// A bright background cannot be expressed here, and bit 7 must not blink either, so 0x9E falls
// back to plain blue, 44.
constexpr PaintStyle bright8{false, eight, true};
constexpr PaintStyle colour256{false, many, false};
constexpr PaintStyle colour_rgb{false, truecolor, false};
constexpr PaintStyle bright_rgb{false, truecolor, true};
constexpr PaintStyle colourless{false, none, false};
// Here the attribute selects a look, not colours: foreground 1 underlines, 0x70 reverses, and
// 0x00, 0x08 and 0x80 are hidden. Other values are normal text, with bit 3 as bold, so 0x4E is
// "0;1" here but "0;7;1" with colourless.
constexpr PaintStyle mono_colourless{true, none, false};
constexpr PaintStyle mono_colourless_bright{true, none, true};
constexpr PaintStyle mono16{true, sixteen, false};
constexpr PaintStyle mono8{true, eight, false};
constexpr PaintStyle mono_rgb{true, truecolor, false};

// The low four bits of an attribute are the foreground, bits 4 to 6 the background, and bit 7 is
// blink or brightness. The adapter and ANSI number red and blue the other way round, so blue is 1
// in the attribute but 4 in the sequence: 0x11 gives 34 and 44. Bright colours move from 30 and 40
// to 90 and 100. For 0x9E with bright16, the foreground 14 is yellow, 93, and the background 9 is
// light blue, 104.
const SgrCase sgr_cases[] = {
    {"grey_on_black", 0x07, colour16, "0;37;40"},
    {"bright_white_on_black", 0x0F, colour16, "0;97;40"},
    {"yellow_on_red", 0x4E, colour16, "0;93;41"},
    {"blue_is_ansi_4", 0x11, colour16, "0;34;44"},
    {"brown_is_ansi_3", 0x66, colour16, "0;33;43"},
    {"cyan_is_ansi_6", 0x33, colour16, "0;36;46"},
    {"dark_grey", 0x08, colour16, "0;90;40"},
    {"light_red", 0x0C, colour16, "0;91;40"},
    {"black_on_grey", 0x70, colour16, "0;30;47"},
    {"bit7_blinks_over_dark_background", 0x9E, colour16, "0;5;93;44"},
    {"bit7_white_background_blinks_grey", 0xF0, colour16, "0;5;30;47"},
    {"bit7_bright_background", 0x9E, bright16, "0;93;104"},
    {"bit7_bright_white_background", 0xF0, bright16, "0;30;107"},
    {"eight_colours_bright_foreground_bold", 0x4E, colour8, "0;1;33;41"},
    {"eight_colours_dark_foreground_plain", 0x17, colour8, "0;37;44"},
    {"eight_colours_blink", 0x9E, colour8, "0;5;1;33;44"},
    {"eight_colours_bright_background_dark", 0x9E, bright8, "0;1;33;44"},
    // The fixed entries nearest the adapter's colours, never 0 to 15.
    {"palette_grey_on_black", 0x07, colour256, "0;38;5;248;48;5;16"},
    {"palette_brown_on_blue", 0x16, colour256, "0;38;5;130;48;5;19"},
    {"palette_yellow_on_red", 0x4E, colour256, "0;38;5;227;48;5;124"},
    {"palette_dark_grey_on_white", 0xF8, colour256, "0;5;38;5;240;48;5;248"},
    {"palette_light_blue_on_black", 0x09, colour256, "0;38;5;63;48;5;16"},
    {"rgb_brown_is_the_adapters", 0x06, colour_rgb, "0;38;2;170;85;0;48;2;0;0;0"},
    {"rgb_yellow_on_red", 0x4E, colour_rgb, "0;38;2;255;255;85;48;2;170;0;0"},
    {"rgb_blink", 0x9F, colour_rgb, "0;5;38;2;255;255;255;48;2;0;0;170"},
    {"rgb_bright_background", 0x9F, bright_rgb, "0;38;2;255;255;255;48;2;85;85;255"},
    // Without colours a coloured background stands out reversed.
    {"colourless_text", 0x07, colourless, "0"},
    {"colourless_bright_text", 0x0F, colourless, "0;1"},
    {"colourless_bar", 0x4E, colourless, "0;7;1"},
    {"colourless_window", 0x70, colourless, "0;7"},
    {"colourless_blue_is_not_underlined", 0x01, colourless, "0"},
    {"colourless_same_colours_hidden", 0x44, colourless, "0;8"},
    {"colourless_black_on_black_hidden", 0x00, colourless, "0;8"},
    {"colourless_blink", 0x8F, colourless, "0;1;5"},
    {"mono_normal", 0x07, mono_colourless, "0"},
    {"mono_intense", 0x0F, mono_colourless, "0;1"},
    {"mono_underline", 0x01, mono_colourless, "0;4"},
    {"mono_intense_underline", 0x09, mono_colourless, "0;4;1"},
    {"mono_reverse", 0x70, mono_colourless, "0;7"},
    {"mono_hidden", 0x00, mono_colourless, "0;8"},
    {"mono_hidden_even_with_bit7", 0x80, mono_colourless, "0;8"},
    {"mono_hidden_even_intense", 0x08, mono_colourless, "0;8"},
    {"mono_blink", 0x87, mono_colourless, "0;5"},
    {"mono_reverse_blink", 0xF0, mono_colourless, "0;7;5"},
    {"mono_other_colours_normal", 0x4E, mono_colourless, "0;1"},
    {"mono_bright_background_no_blink", 0x87, mono_colourless_bright, "0"},
    // Where there are colours the monochrome looks take the adapter's
    // greys and white, as `mirald shot` shows them.
    {"mono_in_colour_normal", 0x07, mono16, "0;37;40"},
    {"mono_in_colour_intense", 0x0F, mono16, "0;97;40"},
    {"mono_in_colour_underline", 0x09, mono16, "0;4;97;40"},
    {"mono_in_colour_reverse", 0x70, mono16, "0;30;47"},
    {"mono_in_colour_hidden", 0x08, mono16, "0;30;40"},
    {"mono_in_colour_other_colours_normal", 0x4E, mono16, "0;97;40"},
    {"mono_in_eight_colours_intense_bold", 0x0F, mono8, "0;1;37;40"},
    {"mono_in_rgb_intense", 0x0F, mono_rgb, "0;38;2;255;255;255;48;2;0;0;0"},
};

INSTANTIATE_TEST_SUITE_P(Attributes, SgrTable, testing::ValuesIn(sgr_cases), case_name);

// A change to the screen, and how many cells it touches.
struct Change {
  const char* name;
  std::vector<std::array<int, 4>> cells;  // row, column, character, attribute
};

class OnlyChangedCells : public testing::TestWithParam<Change> {};

TEST_P(OnlyChangedCells, AreWritten) {
  // Two cells differ from the blanks because cases depend on them: same_values_rewritten writes
  // the 'T' again, and attribute_only recolours the 'x'.
  Frame before = blank_frame();
  set(before, 0, 0, 'T', 0x4E);
  set(before, 12, 40, 'x', text_attr);
  Frame after = before;
  int changed = 0;
  for (const auto& [r, c, ch, attr] : GetParam().cells) {
    const auto i = static_cast<std::size_t>((r * Video::columns + c) * 2);
    // Must run before the cell is overwritten. It counts real differences, so rewriting equal
    // values adds 0. A case should name a cell only once, since the painter sees just the final
    // frame.
    changed += after.cells[i] != ch || after.cells[i + 1] != attr;
    set(after, r, c, static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(attr));
  }
  TerminalModel t(Video::rows, Video::columns);
  t.apply(paint(nullptr, before, {}));
  // Drops the glyphs of the full paint from the count, so that only the second paint is measured.
  t.reset_count();
  const std::string out = paint(&before, after, {});
  t.apply(out);
  expect_shows(t, after, {});
  EXPECT_EQ(t.written(), changed);
  // Cursor moves and colour changes write no glyph, so the count alone would miss them.
  if (changed == 0) {
    EXPECT_EQ(out, "");
  }
}

// The cases aim at the edges of runs: a colour change within one, a gap between two cells of a
// row, and the last column, after which the model accepts no glyph until the cursor is positioned.
const Change changes[] = {
    {"nothing", {}},
    {"same_values_rewritten", {{0, 0, 'T', 0x4E}}},
    {"one_character", {{5, 7, 'A', text_attr}}},
    {"attribute_only", {{12, 40, 'x', 0x1F}}},
    {"a_run_of_a_row", {{3, 10, 'a', 7}, {3, 11, 'b', 7}, {3, 12, 'c', 0x70}}},
    {"two_apart_on_one_row", {{3, 0, 'a', 7}, {3, 79, 'z', 7}}},
    {"bottom_right_corner", {{24, 79, 0xDB, 0x4E}}},
    {"whole_bottom_row",
     [] {
       // The characters stay blanks, but 0x07 differs from the frame's 0x0F, so all 80 cells count
       // as changed.
       std::vector<std::array<int, 4>> v;
       for (int c = 0; c < 80; ++c) v.push_back({24, c, ' ', 0x07});
       return v;
     }()},
    {"window_over_text",
     [] {
       std::vector<std::array<int, 4>> v;
       for (int r = 8; r < 12; ++r)
         for (int c = 25; c < 55; ++c) v.push_back({r, c, r == 8 ? 0xCD : ' ', 0x4F});
       return v;
     }()},
};

INSTANTIATE_TEST_SUITE_P(Changes, OnlyChangedCells, testing::ValuesIn(changes), case_name);

struct CursorCase {
  const char* name;
  bool visible_before;
  Cursor before;
  bool visible_after;
  Cursor after;
  bool cells_change;
};

class CursorTable : public testing::TestWithParam<CursorCase> {};

// The frame before is checked as well, so a failure in the second check comes from the step
// between the two frames.
TEST_P(CursorTable, EndsWhereTheProgramPutIt) {
  const auto& p = GetParam();
  Frame before = blank_frame();
  before.cursor_visible = p.visible_before;
  before.cursor = p.before;
  Frame after = before;
  after.cursor_visible = p.visible_after;
  after.cursor = p.after;
  // Writing this glyph leaves the terminal's cursor at column 51. In stays_after_an_echo the
  // frame's cursor is at (10, 50) before and after, yet the painter has to move it back.
  if (p.cells_change) set(after, 10, 50, 'O', 0x4F);
  TerminalModel t(Video::rows, Video::columns);
  t.apply(paint(nullptr, before, {}));
  expect_shows(t, before, {});
  t.apply(paint(&before, after, {}));
  expect_shows(t, after, {});
}

const CursorCase cursor_cases[] = {
    {"hidden_stays_hidden", false, {25, 0}, false, {25, 0}, false},
    {"shown_for_the_question", false, {25, 0}, true, {10, 50}, false},
    {"hidden_after_the_answer", true, {10, 50}, false, {25, 0}, true},
    {"stays_after_an_echo", true, {10, 50}, true, {10, 50}, true},
    {"moves_while_shown", true, {10, 50}, true, {23, 0}, false},
    {"shown_at_the_corner", false, {25, 0}, true, {24, 79}, true},
};

INSTANTIATE_TEST_SUITE_P(Cursor, CursorTable, testing::ValuesIn(cursor_cases), case_name);

struct PlaceCase {
  int columns, rows;
  Placement at;
};

std::string label(const PlaceCase& c) {
  return std::to_string(c.columns) + "x" + std::to_string(c.rows);
}

class PlaceScreen : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceScreen, CentresTheScreenOnALargerTerminal) {
  EXPECT_EQ(place_screen(GetParam().columns, GetParam().rows), GetParam().at);
}

// Each placement is the first row shown, the top margin and the left margin. On 100x31 the margins
// are (31 - 25) / 2 = 3 and (100 - 80) / 2 = 10. An odd remainder rounds down, so 81x26 has none.
// With 24 rows the top row of the screen is dropped.
INSTANTIATE_TEST_SUITE_P(Sizes, PlaceScreen,
                         testing::Values(PlaceCase{80, 25, {0, 0, 0}}, PlaceCase{80, 24, {1, 0, 0}},
                                         PlaceCase{81, 26, {0, 0, 0}},
                                         PlaceCase{100, 31, {0, 3, 10}},
                                         PlaceCase{200, 24, {1, 0, 60}},
                                         PlaceCase{120, 50, {0, 12, 20}}),
                         label_name);

// Centred, the screen and its cursor stand in the middle and the margins stay
// blank in the terminal's own colours, full paint or not.
TEST(ScreenPainter, PaintsACentredScreenAndLeavesTheMarginsBlank) {
  const Placement at = place_screen(100, 31);
  // The blue background makes any colour that spills into the margins visible to the check below.
  Frame before = blank_frame(0x1E);
  for (int c = 0; c < 80; ++c) set(before, 0, c, 'A', 0x4E);
  Frame after = before;
  set(after, 24, 79, 'z', 0x70);
  set(after, 12, 0, 'q', 0x07);
  after.cursor_visible = true;
  after.cursor = {20, 40};
  // The model takes rows first, place_screen columns first.
  TerminalModel t(31, 100);
  t.apply(paint(nullptr, before, {}, at));
  expect_shows(t, before, {}, at);
  t.apply(paint(&before, after, {}, at));
  expect_shows(t, after, {}, at);
  for (int r = 0; r < 31; ++r) {
    for (int c = 0; c < 100; ++c) {
      // The screen covers rows 3 to 27 and columns 10 to 89. Outside it, "0" shows that the cell
      // was erased after a reset: a cell never erased has an empty sgr, and one erased under
      // another rendition keeps that rendition.
      if (r < at.top || r >= at.top + 25 || c < at.left || c >= at.left + 80) {
        ASSERT_EQ(t.at(r, c), (TerminalModel::Cell{U' ', "0"})) << r << "," << c;
      }
    }
  }
}

TEST(ScreenPainter, UnchangedScreenWithTheCursorShownWritesNothing) {
  Frame f = blank_frame();
  f.cursor_visible = true;
  f.cursor = {10, 50};
  EXPECT_EQ(paint(&f, f, {}), "");
}

TEST(ScreenPainter, FullPaintClearsFirstAndHidesAnOffScreenCursor) {
  const std::string out = paint(nullptr, blank_frame(), {});
  // A search from the end limited to position 0 tests for a prefix. The reset has to come before
  // the erase, which fills the screen with the rendition in force.
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[?25h"), std::string::npos);
}

TEST(ScreenPainter, LeavesTheRowsDownToTheCursorRow) {
  Frame f = blank_frame(0x07);
  for (int c = 0; c < 80; ++c) set(f, 0, c, 'A', 0x4E);
  set(f, 23, 5, 'z', text_attr);
  f.cursor_visible = true;
  f.cursor = {23, 0};
  const std::string out = leave_on_screen(f, {});
  std::size_t lines = 0;
  for (std::size_t i = out.find("\x1b[0m\r\n"); i != std::string::npos;
       i = out.find("\x1b[0m\r\n", i + 1))
    ++lines;
  // The cursor is on row 23, so rows 0 to 23 are written, 24 lines, each ended by a reset and a
  // line break.
  EXPECT_EQ(lines, 24u);
  EXPECT_EQ(out.rfind("\x1b[0;93;41mAAAA", 0), 0u);
  // The 'z' stands on the cursor's own row, which shows that this row is included.
  EXPECT_NE(out.find("\x1b[0;97;40mz"), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 6), "\x1b[0m\r\n");
}

// The cursor of blank_frame is on row 25, which gives no row to stop at, so all 25 are expected.
TEST(ScreenPainter, LeavesEveryRowWhenTheCursorIsOffTheScreen) {
  Frame f = blank_frame(0x07);
  const std::string out = leave_on_screen(f, {});
  std::size_t lines = 0;
  for (std::size_t i = out.find("\r\n"); i != std::string::npos; i = out.find("\r\n", i + 1))
    ++lines;
  EXPECT_EQ(lines, 25u);
}

}  // namespace
}  // namespace mirald::test
