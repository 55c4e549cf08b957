// BIOS video services (INT 10h) and the two text-mode screen buffers.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "machine/service_call.h"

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

  Answer interrupt(Regs& regs);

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
  void scroll(const Regs& regs, bool up);
  // AH 09h and 0Ah: `count` cells from the cursor on, never past the page.
  void write_cells(std::uint8_t ch, const std::uint8_t* attr, std::uint16_t count);
  void teletype(std::uint8_t ch);
};

}  // namespace mirald
