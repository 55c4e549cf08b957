/*
 * Calls the video service, INT 10h, directly with register values and checks the text page that it
 * leaves in memory, as well as the cursor, border and palette calls that it records. The fixture
 * builds one set of services over a memory filled with EEh, so a write just outside the page shows
 * up as a changed byte. Tests place characters either straight into that memory or through calls,
 * then read them back through the screen. The scroll cases describe the whole page as a string of
 * 25 row letters.
 */
#include "machine/video.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/machine/service_calls.h"
#include "tests/support/case_name.h"

namespace mirald::test {
namespace {

using test::PrintTo;

constexpr std::uint32_t page = 0xB8000;
// 80 columns by 25 rows, two bytes a cell: the character, then its attribute.
constexpr std::size_t page_size = 4000;

class VideoTest : public ::testing::Test {
 protected:
  // Must stay declared before the two references below, which bind to its parts. EEh is the fill
  // that expect_outside_untouched looks for.
  ServiceCalls calls{ServicesOptions{}, 0xEE};
  std::vector<std::uint8_t>& memory = calls.memory;
  Video& video = calls.services.video;

  Regs call(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    return calls.call(0x10, Regs{.ax = ax, .bx = bx, .cx = cx, .dx = dx});
  }
  void set_cursor(int row, int column) {
    // The row goes in DH and the column in DL: row 10, column 50 is 0A32h.
    call(0x0200, 0, 0, static_cast<std::uint16_t>(row << 8 | column));
  }
  // Every cell shows its row letter ('A' for row 0) in attribute row + 1.
  void fill_rows() {
    for (int r = 0; r < Video::rows; ++r) {
      for (int c = 0; c < Video::columns; ++c) {
        // Row and attribute both identify the source row, so a scroll that moves characters
        // without their attributes is caught.
        memory[page + 2 * (r * 80 + c)] = static_cast<std::uint8_t>('A' + r);
        memory[page + 2 * (r * 80 + c) + 1] = static_cast<std::uint8_t>(r + 1);
      }
    }
  }
  std::uint8_t ch(int row, int column) const { return video.screen()[2 * (row * 80 + column)]; }
  std::uint8_t attr(int row, int column) const {
    return video.screen()[2 * (row * 80 + column) + 1];
  }
  // The memory around the page is never touched.
  void expect_outside_untouched() const {
    for (std::uint32_t i = page - 16; i < page; ++i) ASSERT_EQ(memory[i], 0xEE) << i;
    for (std::uint32_t i = page + page_size; i < page + page_size + 16; ++i) {
      ASSERT_EQ(memory[i], 0xEE) << i;
    }
  }
};

TEST_F(VideoTest, SetAndGetTheCursor) {
  set_cursor(10, 50);
  EXPECT_EQ(video.cursor(), (Cursor{10, 50}));
  EXPECT_TRUE(video.cursor_visible());
  EXPECT_EQ(call(0x0300).dx, 0x0A32);
  // Rows end at 24 and columns at 79, so row 25 or column 80 is the first position that hides the
  // cursor.
  set_cursor(25, 0);
  EXPECT_FALSE(video.cursor_visible());
  set_cursor(0, 80);
  EXPECT_FALSE(video.cursor_visible());
}

TEST_F(VideoTest, ReadsTheCellUnderTheCursor) {
  memory[page + 2 * (3 * 80 + 4)] = 'Q';
  memory[page + 2 * (3 * 80 + 4) + 1] = 0x4E;
  set_cursor(3, 4);
  // The attribute comes back in AH and the character in AL: 4Eh and 'Q' (51h). With the cursor off
  // the page, the answer is a blank in attribute 07h.
  EXPECT_EQ(call(0x0800).ax, 0x4E51);
  set_cursor(25, 0);
  EXPECT_EQ(call(0x0800).ax, 0x0720);
}

struct ScrollCase {
  const char* name;
  std::uint8_t function, lines;
  int top, left, bottom, right;
  // The row letter each row of column `left` shows afterwards ('.' blank).
  const char* rows;
};

class VideoScroll : public VideoTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(VideoScroll, MovesAndBlanksOnlyTheWindow) {
  const ScrollCase& c = GetParam();
  fill_rows();
  // CX holds the top left corner and DX the bottom right one. BH gives the attribute of the blank
  // rows, here 1Fh.
  call(static_cast<std::uint16_t>(c.function << 8 | c.lines), 0x1F00,
       static_cast<std::uint16_t>(c.top << 8 | c.left),
       static_cast<std::uint16_t>(c.bottom << 8 | c.right));
  const std::string rows = c.rows;
  for (int r = 0; r < Video::rows; ++r) {
    const bool blank = rows[r] == '.';
    EXPECT_EQ(ch(r, c.left), blank ? ' ' : rows[r]) << "row " << r;
    EXPECT_EQ(attr(r, c.left), blank ? 0x1F : rows[r] - 'A' + 1) << "row " << r;
  }
  // The neighbours just outside the window must keep their own row's letter. The two guards keep
  // the checks from leaving the row at columns 0 and 79.
  if (c.left > 0) {
    EXPECT_EQ(ch(c.top, c.left - 1), 'A' + c.top);
  }
  if (c.right < 79) {
    EXPECT_EQ(ch(c.bottom, c.right + 1), 'A' + c.bottom);
  }
  expect_outside_untouched();
}

// UpTwo moves rows 3 to 5 (D, E, F) to rows 1 to 3 and blanks rows 4 and 5. Zero lines, or more
// lines than the window has, blank the whole window. Corners beyond the page are cut back to row
// 24 and column 79, while a bottom right corner above and left of the top left one changes
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Windows, VideoScroll,
    ::testing::Values(
        ScrollCase{"ClearAll", 0x06, 0, 0, 0, 24, 79, "........................."},
        ScrollCase{"UpTwo", 0x06, 2, 1, 10, 5, 20, "ADEF..GHIJKLMNOPQRSTUVWXY"},
        ScrollCase{"DownOne", 0x07, 1, 20, 0, 24, 79, "ABCDEFGHIJKLMNOPQRST.UVWX"},
        ScrollCase{"MoreLinesThanRows", 0x06, 9, 2, 3, 4, 3, "AB...FGHIJKLMNOPQRSTUVWXY"},
        ScrollCase{"ClampedCorners", 0x06, 0, 23, 70, 200, 200, "ABCDEFGHIJKLMNOPQRSTUVW.."},
        ScrollCase{"ClampedDown", 0x07, 1, 22, 79, 0xFF, 0xFF, "ABCDEFGHIJKLMNOPQRSTUV.WX"},
        ScrollCase{"CrossedCorners", 0x06, 0, 10, 10, 5, 5, "ABCDEFGHIJKLMNOPQRSTUVWXY"}),
    [](const auto& info) { return info.param.name; });

TEST_F(VideoTest, WritesCharactersAtTheCursorWithoutMovingIt) {
  set_cursor(2, 78);
  // Four characters from column 78 run over the row's end: two on row 2, two on row 3.
  call(0x0941, 0x0071, 4);
  EXPECT_EQ(ch(2, 78), 'A');
  EXPECT_EQ(ch(2, 79), 'A');
  EXPECT_EQ(ch(3, 0), 'A');
  EXPECT_EQ(ch(3, 1), 'A');
  EXPECT_EQ(attr(3, 1), 0x71);
  EXPECT_EQ(ch(3, 2), ' ');
  EXPECT_EQ(video.cursor(), (Cursor{2, 78}));
  // Function 0Ah writes the character alone, so the attribute 71h from the call before stays.
  call(0x0A42, 0x0000, 1);
  EXPECT_EQ(ch(2, 78), 'B');
  EXPECT_EQ(attr(2, 78), 0x71);
}

TEST_F(VideoTest, WritesStopAtTheEndOfThePage) {
  set_cursor(24, 70);
  // Only ten cells remain from column 70 of the last row, so the count of FFFFh must be cut there.
  call(0x0958, 0x0070, 0xFFFF);
  EXPECT_EQ(ch(24, 79), 'X');
  expect_outside_untouched();
  set_cursor(25, 0);
  call(0x0959, 0x0070, 10);
  set_cursor(10, 200);
  call(0x0959, 0x0070, 10);
  expect_outside_untouched();
  for (int c = 0; c < 80; ++c) EXPECT_NE(ch(25 - 1, c), 'Y');
}

TEST_F(VideoTest, RecordsPaletteCallsAndTheBorder) {
  call(0x0B00, 0x0114);
  EXPECT_EQ(video.border(), 0);
  call(0x0B00, 0x001C);
  // The border keeps the low four bits of 1Ch, while the recorded call keeps the byte whole. The
  // earlier call, with BH = 1, is recorded but leaves the border alone.
  EXPECT_EQ(video.border(), 0x0C);
  using Call = std::pair<std::uint8_t, std::uint8_t>;
  EXPECT_EQ(video.palette_calls(), (std::vector<Call>{{1, 0x14}, {0, 0x1C}}));
}

TEST_F(VideoTest, ReportsTheTextMode) {
  const Regs r = call(0x0F00, 0x1234);
  // AH is 50h, the 80 columns, and AL is mode 3. BH returns page 0 and BL keeps its 34h.
  EXPECT_EQ(r.ax, 0x5003);
  EXPECT_EQ(r.bx, 0x0034);
  ServiceCalls mono(ServicesOptions{.mono = true});
  EXPECT_EQ(mono.call(0x10, Regs{.ax = 0x0F00}).ax & 0xFF, 7);
  EXPECT_EQ(mono.memory[0xB0000], ' ');
  EXPECT_EQ(mono.memory[0xB8000], 0);
}

TEST_F(VideoTest, TeletypeWrapsAndScrollsAtTheBottom) {
  set_cursor(24, 78);
  memory[page + 2 * (24 * 80) + 1] = 0x1E;
  for (char c : std::string("ab\r\nc")) call(static_cast<std::uint16_t>(0x0E00 | c));
  // 'b' in column 79 wraps and scrolls the page, and the line feed scrolls it again, so both
  // letters end two rows up, on row 22. The attribute 1Eh set at the start of the bottom row must
  // carry over to the new rows.
  EXPECT_EQ(ch(22, 78), 'a');
  EXPECT_EQ(ch(22, 79), 'b');
  EXPECT_EQ(ch(24, 0), 'c');
  EXPECT_EQ(attr(24, 0), 0x1E);
  EXPECT_EQ(video.cursor(), (Cursor{24, 1}));
  call(0x0E08);
  EXPECT_EQ(video.cursor(), (Cursor{24, 0}));
  expect_outside_untouched();
}

TEST_F(VideoTest, UnknownFunctionsChangeNothing) {
  const auto before = video.screen();
  const Regs r = call(0x5512, 0x3456, 0x789A, 0xBCDE);
  EXPECT_EQ(r.ax, 0x5512);
  EXPECT_EQ(r.bx, 0x3456);
  EXPECT_EQ(r.cx, 0x789A);
  EXPECT_EQ(r.dx, 0xBCDE);
  EXPECT_EQ(video.screen(), before);
}

}  // namespace
}  // namespace mirald::test
