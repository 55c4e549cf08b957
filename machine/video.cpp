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
// The two-scan-line underline of a colour adapter.
constexpr std::uint16_t cursor_shape = 0x0607;

// A window of whole cells, clamped to the page; empty when its corners cross.
struct Window {
  int top, left, bottom, right;
  Window(std::uint16_t cx, std::uint16_t dx)
      : top(std::min<int>(high(cx), Video::rows - 1)),
        left(std::min<int>(low(cx), Video::columns - 1)),
        bottom(std::min<int>(high(dx), Video::rows - 1)),
        right(std::min<int>(low(dx), Video::columns - 1)) {}
  bool empty() const { return top > bottom || left > right; }
  int height() const { return bottom - top + 1; }
};

}  // namespace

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

std::uint8_t* Video::cell(int row, int column) const {
  return memory_ + base() + 2 * (row * columns + column);
}

void Video::scroll(const Regs& regs, bool up) {
  const Window w(regs.cx, regs.dx);
  if (w.empty()) return;
  const int lines = low(regs.ax) == 0 ? w.height() : std::min<int>(low(regs.ax), w.height());
  const std::size_t width = 2 * static_cast<std::size_t>(w.right - w.left + 1);
  // Rows that keep their content, copied away from the side that is blanked.
  for (int i = 0; i < w.height() - lines; ++i) {
    const int to = up ? w.top + i : w.bottom - i;
    const int from = up ? to + lines : to - lines;
    std::memmove(cell(to, w.left), cell(from, w.left), width);
  }
  for (int i = 0; i < lines; ++i) {
    const int row = up ? w.bottom - i : w.top + i;
    for (int c = w.left; c <= w.right; ++c) {
      cell(row, c)[0] = blank;
      cell(row, c)[1] = high(regs.bx);
    }
  }
}

void Video::write_cells(std::uint8_t ch, const std::uint8_t* attr, std::uint16_t count) {
  if (!cursor_visible()) return;
  const int first = cursor_.row * columns + cursor_.column;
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
      ++cursor_.row;
      break;
    case 0x0D:
      cursor_.column = 0;
      return;
    default:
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
  const Regs up{1, static_cast<std::uint16_t>(cell(rows - 1, 0)[1] << 8), 0,
                static_cast<std::uint16_t>(((rows - 1) << 8) | (columns - 1))};
  scroll(up, true);
}

Answer Video::interrupt(Regs& regs) {
  switch (high(regs.ax)) {
    case 0x02:  // set the cursor position
      cursor_ = Cursor{high(regs.dx), low(regs.dx)};
      break;
    case 0x03:  // read the cursor position and shape
      regs.cx = cursor_shape;
      regs.dx = static_cast<std::uint16_t>((cursor_.row << 8) | cursor_.column);
      break;
    case 0x06:  // scroll a window up
    case 0x07:  // scroll a window down
      scroll(regs, high(regs.ax) == 0x06);
      break;
    case 0x08:  // read the character and attribute at the cursor
      if (cursor_visible()) {
        const std::uint8_t* c = cell(cursor_.row, cursor_.column);
        regs.ax = static_cast<std::uint16_t>((c[1] << 8) | c[0]);
      } else {
        regs.ax = (plain_attr << 8) | blank;
      }
      break;
    case 0x09: {  // write characters with an attribute
      const std::uint8_t attr = low(regs.bx);
      write_cells(low(regs.ax), &attr, regs.cx);
      break;
    }
    case 0x0A:  // write characters only
      write_cells(low(regs.ax), nullptr, regs.cx);
      break;
    case 0x0B:  // set the border or palette
      palette_.emplace_back(high(regs.bx), low(regs.bx));
      if (palette_.size() > kept_palette_calls) palette_.pop_front();
      ++palette_count_;
      if (high(regs.bx) == 0) border_ = low(regs.bx) & 0x0F;
      break;
    case 0x0E:  // teletype output
      teletype(low(regs.ax));
      break;
    case 0x0F:  // read the video mode
      set_low(regs.ax, static_cast<std::uint8_t>(mode_));
      set_high(regs.ax, columns);
      set_high(regs.bx, 0);
      break;
    default:
      return Answer::missing;
  }
  return Answer::done;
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
  if (mode != 3 && mode != 7) throw WireError("no such video mode");
  // DH and DL of INT 10h 02h, on the page or off it.
  cursor.row = in.get_int(0, 0xFF);
  cursor.column = in.get_int(0, 0xFF);
  border = static_cast<std::uint8_t>(in.get(1, 0, 0x0F));
  palette_count = in.get(8);
  const std::uint64_t calls =
      in.get(4, 0, std::min<std::uint64_t>(kept_palette_calls, palette_count));
  palette.clear();
  for (std::uint64_t i = 0; i < calls; ++i) {
    const auto bh = static_cast<std::uint8_t>(in.get(1));
    palette.emplace_back(bh, static_cast<std::uint8_t>(in.get(1)));
  }
  const std::string_view page = in.get_string(std::tuple_size_v<Screen>);
  if (page.size() != std::tuple_size_v<Screen>) throw WireError("a screen of another size");
  std::copy(page.begin(), page.end(), memory + base());
}

}  // namespace mirald
