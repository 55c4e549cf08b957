/*
 * Keeps the text screen in the PC's own memory, as pairs of character and attribute bytes, so
 * reading the screen also shows what was written there directly. The object holds the mode,
 * cursor, border and recent palette calls; the mode picks the buffer anew at each access. Teletype
 * output moves the cursor and scrolls the page once it passes the last row. Save and load must
 * handle the same fields in the same order.
 */
#include "machine/video.h"

#include <algorithm>
#include <cstring>

#include "machine/wire.h"

namespace mirald {
namespace {

constexpr std::uint32_t colour_buffer = 0xB8000;
constexpr std::uint32_t mono_buffer = 0xB0000;
constexpr std::uint8_t blank = 0x20;
constexpr std::uint8_t plain_attr = 0x07;
}  // namespace

// The memory is borrowed, not owned, and must outlive this object. Just the current mode's page is
// filled; the other buffer stays as it was.
Video::Video(std::uint8_t* memory, bool mono, std::uint8_t screen_attr)
    : memory_(memory), mode_(mono ? 7 : 3) {
  std::uint8_t* page = memory_ + base();
  for (int i = 0; i < rows * columns; ++i) {
    page[2 * i] = blank;
    page[2 * i + 1] = screen_attr;
  }
}

std::uint32_t Video::base() const { return mode_ == 7 ? mono_buffer : colour_buffer; }

Video::Screen Video::screen() const {
  Screen s;
  std::memcpy(s.data(), memory_ + base(), s.size());
  return s;
}

int Video::mode() const { return mode_; }

Cursor Video::cursor() const { return cursor_; }

bool Video::cursor_visible() const { return cursor_.row < rows && cursor_.column < columns; }

Video::Frame Video::frame() const { return {screen(), cursor(), cursor_visible()}; }

std::vector<Video::PaletteCall> Video::palette_calls() const {
  return {palette_.begin(), palette_.end()};
}

std::uint64_t Video::palette_count() const { return palette_count_; }

std::uint8_t Video::border() const { return border_; }

// Checks no bounds, so callers clamp or test first. Row 1, column 2 lies 2 * (80 + 2) = 164 bytes
// into the page.
std::uint8_t* Video::cell(int row, int column) const {
  return memory_ + base() + 2 * (row * columns + column);
}

// Taken unclamped: a position off the page hides the cursor, and the methods that use its cell
// test for that.
void Video::set_cursor(Cursor at) { cursor_ = at; }

void Video::scroll(Window w, int lines, std::uint8_t attr, bool up) {
  w = {std::min(w.top, rows - 1), std::min(w.left, columns - 1), std::min(w.bottom, rows - 1),
       std::min(w.right, columns - 1)};
  if (w.top > w.bottom || w.left > w.right) return;
  const int height = w.bottom - w.top + 1;
  // From here lines is 1 to height; at height the copy loop does nothing and the whole window is
  // blanked.
  lines = lines == 0 ? height : std::min(lines, height);
  const std::size_t width = 2 * static_cast<std::size_t>(w.right - w.left + 1);
  // Rows that keep their content, copied away from the side that is blanked.
  for (int i = 0; i < height - lines; ++i) {
    // The order keeps a source row from being overwritten before it is copied: up by 1 over rows 0
    // to 24, row 0 takes row 1 first and row 23 takes row 24 last.
    const int to = up ? w.top + i : w.bottom - i;
    const int from = up ? to + lines : to - lines;
    std::memmove(cell(to, w.left), cell(from, w.left), width);
  }
  for (int i = 0; i < lines; ++i) {
    const int row = up ? w.bottom - i : w.top + i;
    for (int c = w.left; c <= w.right; ++c) {
      cell(row, c)[0] = blank;
      cell(row, c)[1] = attr;
    }
  }
}

Video::Cell Video::cell_at_cursor() const {
  if (!cursor_visible()) return {blank, plain_attr};
  const std::uint8_t* c = cell(cursor_.row, cursor_.column);
  return {c[0], c[1]};
}

void Video::set_palette(std::uint8_t id, std::uint8_t value) {
  palette_.emplace_back(id, value);
  // The oldest call goes, while the count below still includes it.
  if (palette_.size() > kept_palette_calls) palette_.pop_front();
  ++palette_count_;
  if (id == 0) border_ = value & 0x0F;
}

void Video::write_cells(std::uint8_t ch, std::optional<std::uint8_t> attr, std::uint16_t count) {
  if (!cursor_visible()) return;
  const int first = cursor_.row * columns + cursor_.column;
  // Runs on across row ends but stops at the page's: from row 24, column 70, first is 1990, so a
  // count of 20 writes 10 cells. The cursor stays put.
  const int last = std::min(first + static_cast<int>(count), rows * columns);
  std::uint8_t* page = memory_ + base();
  for (int i = first; i < last; ++i) {
    page[2 * i] = ch;
    if (attr) page[2 * i + 1] = *attr;
  }
}

void Video::teletype(std::uint8_t ch) {
  switch (ch) {
    case 0x07:
      return;
    case 0x08:
      if (cursor_.column > 0) --cursor_.column;
      return;
    case 0x0A:
      // Keeps the column, and breaks rather than returns to reach the scroll check below.
      ++cursor_.row;
      break;
    case 0x0D:
      cursor_.column = 0;
      return;
    default:
      // Off the page a character is dropped and the cursor stays.
      if (!cursor_visible()) return;
      *cell(cursor_.row, cursor_.column) = ch;
      if (++cursor_.column < columns) return;
      cursor_.column = 0;
      ++cursor_.row;
      break;
  }
  if (cursor_.row < rows) return;
  // Off the last row: the page scrolls up one line in the attribute of
  // the cell the cursor lands on.
  cursor_.row = rows - 1;
  // The attribute is read before the call, so before the scroll blanks that row.
  scroll({0, 0, rows - 1, columns - 1}, 1, cell(rows - 1, 0)[1], true);
}

// Each save and load names every member, so that one added later does not
// compile until it is carried here or said to stay behind.
void Video::save(WireOut& out) const {
  const auto& [memory, mode, cursor, palette, palette_count, border] = *this;
  (void)memory;
  out.put(static_cast<std::uint32_t>(mode), 4);
  out.put(static_cast<std::uint32_t>(cursor.row), 4);
  out.put(static_cast<std::uint32_t>(cursor.column), 4);
  out.put(border, 1);
  out.put(palette_count, 8);
  out.put(palette.size(), 4);
  for (const auto& [bh, bl] : palette) {
    out.put(bh, 1);
    out.put(bl, 1);
  }
  const Screen page = screen();
  out.put({reinterpret_cast<const char*>(page.data()), page.size()});
}

void Video::load(WireIn& in) {
  auto& [memory, mode, cursor, palette, palette_count, border] = *this;
  mode = in.get_int(3, 7);
  // The range read above also admits 4 to 6.
  if (mode != 3 && mode != 7) throw WireError("no such video mode");
  // DH and DL of INT 10h 02h, on the page or off it.
  cursor.row = in.get_int(0, 0xFF);
  cursor.column = in.get_int(0, 0xFF);
  border = static_cast<std::uint8_t>(in.get(1, 0, 0x0F));
  palette_count = in.get(8);
  // No more calls can be kept than were made: a count of 10 allows 10, a count of 300 allows 256.
  const std::uint64_t calls =
      in.get(4, 0, std::min<std::uint64_t>(kept_palette_calls, palette_count));
  palette.clear();
  for (std::uint64_t i = 0; i < calls; ++i) {
    // Read in its own statement, since the order in which two arguments are evaluated is not
    // fixed.
    const auto bh = static_cast<std::uint8_t>(in.get(1));
    palette.emplace_back(bh, static_cast<std::uint8_t>(in.get(1)));
  }
  const std::string_view page = in.get_string(std::tuple_size_v<Screen>);
  if (page.size() != std::tuple_size_v<Screen>) throw WireError("a screen of another size");
  // The mode loaded above already decides which buffer this fills.
  std::memcpy(memory + base(), page.data(), page.size());
}

}  // namespace mirald
