// The BIOS video services and the two text-mode screen buffers.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace mirald {

class WireIn;
class WireOut;

struct Cursor {
  int row = 0;
  int column = 0;
  bool operator==(const Cursor&) const = default;
};

class Video {
 public:
  static constexpr int rows = 25;
  static constexpr int columns = 80;
  using Screen = std::array<std::uint8_t, rows * columns * 2>;  // char, attr

  // What the PC shows: the cells of page 0 and the hardware cursor.
  struct Frame {
    Screen cells{};
    Cursor cursor;
    bool cursor_visible = false;
    bool operator==(const Frame&) const = default;
  };

  // The adapters' window in the first megabyte, which holds both buffers.
  static constexpr std::uint32_t window_begin = 0xA0000, window_end = 0xC0000;

  // `memory` is the emulated PC's first megabyte; the buffers live there at
  // 0xB0000 (mode 7) and 0xB8000 (every other mode).
  Video(std::uint8_t* memory, bool mono, std::uint8_t screen_attr);

  // The 4000 bytes of page 0 of the buffer of the current mode.
  Screen screen() const;
  int mode() const;
  Cursor cursor() const;
  // The cursor is seen only while it lies on the 25 rows.
  bool cursor_visible() const;
  Frame frame() const;
  // [BH, BL] of the last `kept_palette_calls` INT 10h 0Bh calls, in order,
  // and how many there were in all.
  using PaletteCall = std::pair<std::uint8_t, std::uint8_t>;
  static constexpr std::size_t kept_palette_calls = 256;
  std::vector<PaletteCall> palette_calls() const;
  std::uint64_t palette_count() const;
  // The border colour, 0 to 15, as INT 10h 0Bh with BH = 0 sets it.
  std::uint8_t border() const;

  // The service side, as INT 10h's table calls it (machine/int10_video.cpp).
  // The two-scan-line underline of a colour adapter.
  static constexpr std::uint16_t cursor_shape = 0x0607;
  void set_cursor(Cursor at);
  // Corners of a window of whole cells, clamped to the page; a window
  // whose corners cross is empty.
  struct Window {
    int top, left, bottom, right;
  };
  // Moves the window's rows `lines` up or down (0: blanks it all), blanking
  // the rows it leaves in `attr`.
  void scroll(Window window, int lines, std::uint8_t attr, bool up);
  struct Cell {
    std::uint8_t ch, attr;
  };
  Cell cell_at_cursor() const;
  // `count` cells from the cursor on, never past the page; without `attr`
  // they keep theirs.
  void write_cells(std::uint8_t ch, std::optional<std::uint8_t> attr, std::uint16_t count);
  // Colour `id` (0: the border or background) to `value`.
  void set_palette(std::uint8_t id, std::uint8_t value);
  void teletype(std::uint8_t ch);

  // The mode, cursor, palette calls and the screen of the current mode, for
  // the other process of a PcChild.
  void save(WireOut& out) const;
  void load(WireIn& in);

 private:
  std::uint8_t* memory_;
  int mode_;
  Cursor cursor_;
  std::deque<PaletteCall> palette_;
  std::uint64_t palette_count_ = 0;
  std::uint8_t border_ = 0;
  std::uint32_t base() const;
  std::uint8_t* cell(int row, int column) const;
};

}  // namespace mirald
