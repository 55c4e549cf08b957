// `mirald COPY.COM` in xterm as Debian ships it (TERM=xterm, whose terminfo
// entry has 8 colours), on Xvfb: the help window's background, read from a
// screenshot, is the adapter's brown and not xterm's own yellow.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/x_display.h"

namespace mirald::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Channels are plain ints from 0 to 255, so that the differences nearest() takes can go negative
// and a failure message prints them as numbers.
struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// The colour adapter's 16 colours, as `shot --format html` shows them.
constexpr std::array<Rgb, 16> adapter = {{{0x00, 0x00, 0x00},
                                          {0x00, 0x00, 0xAA},
                                          {0x00, 0xAA, 0x00},
                                          {0x00, 0xAA, 0xAA},
                                          {0xAA, 0x00, 0x00},
                                          {0xAA, 0x00, 0xAA},
                                          {0xAA, 0x55, 0x00},
                                          {0xAA, 0xAA, 0xAA},
                                          {0x55, 0x55, 0x55},
                                          {0x55, 0x55, 0xFF},
                                          {0x55, 0xFF, 0x55},
                                          {0x55, 0xFF, 0xFF},
                                          {0xFF, 0x55, 0x55},
                                          {0xFF, 0x55, 0xFF},
                                          {0xFF, 0xFF, 0x55},
                                          {0xFF, 0xFF, 0xFF}}};
// Indexes into `adapter`: red is the bar that find_cells() looks for, brown the background that
// the test expects.
constexpr int brown = 6, red = 4;

// The adapter colour nearest to `c`.
int nearest(const Rgb& c) {
  // Ranks by squared distance over the three channels. xterm's yellow (205, 205, 0) is 15625 from
  // brown but 12225 from colour 14, so it comes out as 14 and cannot pass for brown. On a tie the
  // lower number stays.
  int best = 0;
  long best_distance = -1;
  for (int i = 0; i < 16; ++i) {
    const long dr = c.r - adapter[i].r, dg = c.g - adapter[i].g, db = c.b - adapter[i].b;
    const long d = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || d < best_distance) best = i, best_distance = d;
  }
  return best;
}

// The root window as xwd writes it: a header of big-endian words, the
// colour map, then the pixels of a true-colour visual.
class Screenshot {
 public:
  // Gives nothing when xwd fails or its output is not laid out as at() needs, so that a caller
  // polling the screen can simply try again.
  static std::optional<Screenshot> take(const std::string& display) {
    const ProcessResult r =
        run_process({"xwd", "-root", "-silent", "-display", display}, {}, Errors::apart);
    // The fixed part of the header is 25 words, 100 bytes, so the words up to 19 read below are
    // there once this passes.
    if (r.status != 0 || r.output.size() < 100) return std::nullopt;
    Screenshot s;
    s.bytes_ = r.output;
    const auto word = [&](int i) { return s.big_endian(static_cast<std::size_t>(i) * 4); };
    s.width_ = static_cast<int>(word(4));
    s.height_ = static_cast<int>(word(5));
    s.lsb_first_ = word(7) == 0;
    s.bits_per_pixel_ = static_cast<int>(word(11));
    s.bytes_per_line_ = word(12);
    s.masks_ = {word(14), word(15), word(16)};
    // Word 0 is the header's own length, and word 19 counts the colour map's entries of 12 bytes
    // each.
    s.pixels_at_ = word(0) + word(19) * 12;
    // at() relies on this check: it takes four bytes per pixel and needs every row to be complete.
    if (s.bits_per_pixel_ != 32 ||
        s.pixels_at_ + s.bytes_per_line_ * static_cast<std::size_t>(s.height_) > s.bytes_.size())
      return std::nullopt;
    return s;
  }

  int width() const { return width_; }
  int height() const { return height_; }

  // `x` and `y` must lie inside width() and height(). With the low byte first, the bytes 00 55 AA
  // 00 make 0xAA5500; a red mask of 0xFF0000 then gives 0xAA.
  Rgb at(int x, int y) const {
    const std::size_t i = pixels_at_ + static_cast<std::size_t>(y) * bytes_per_line_ +
                          static_cast<std::size_t>(x) * 4;
    std::uint32_t pixel = 0;
    for (int k = 0; k < 4; ++k) {
      const auto byte = static_cast<std::uint8_t>(bytes_[i + static_cast<std::size_t>(k)]);
      pixel |= static_cast<std::uint32_t>(byte) << (lsb_first_ ? 8 * k : 8 * (3 - k));
    }
    // Moves the mask down to its lowest set bit and the pixel by as much. A zero mask ends the
    // loop at once and gives 0.
    const auto channel = [&](std::uint32_t mask) {
      int shift = 0;
      while (mask && !(mask & 1)) mask >>= 1, ++shift;
      return static_cast<int>((pixel >> shift) & mask);
    };
    return {channel(masks_[0]), channel(masks_[1]), channel(masks_[2])};
  }

 private:
  std::uint32_t big_endian(std::size_t at) const {
    std::uint32_t v = 0;
    // Without the cast a byte such as 0xAA could be a negative char and fill the higher bits with
    // ones.
    for (std::size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<std::uint8_t>(bytes_[at + k]);
    return v;
  }

  std::string bytes_;
  int width_ = 0, height_ = 0, bits_per_pixel_ = 0;
  bool lsb_first_ = true;
  // Rows are stepped by bytes_per_line_, since a row may be padded beyond its pixels; pixels_at_
  // is an offset into bytes_.
  std::size_t bytes_per_line_ = 0, pixels_at_ = 0;
  std::array<std::uint32_t, 3> masks_{};
};

// Where the cells lie: the top bar (row 0, red behind yellow) spans the
// 80 columns of the screen from the window's corner.
struct Cells {
  // In pixels of the root window; width and height are those of one cell. From a corner at 0, 0
  // with cells of 6 by 13, row 4, column 40 is read at 243, 58.
  int left, top, width, height;
  Rgb centre(const Screenshot& s, int row, int column) const {
    return s.at(left + column * width + width / 2, top + row * height + height / 2);
  }
};

std::optional<Cells> find_cells(const Screenshot& s) {
  // The box starts inside out, so the first red pixel sets all four edges, and x1 stays -1 when
  // there is none.
  int x0 = s.width(), x1 = -1, y0 = s.height(), y1 = -1;
  for (int y = 0; y < s.height() && y < 200; ++y)
    for (int x = 0; x < s.width(); ++x)
      if (nearest(s.at(x, y)) == red) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
  // A width that 80 does not divide cannot be the whole bar; 480 pixels give cells 6 wide. The
  // full height of the red counts as one row, so the bar must be the only red in the top 200
  // lines.
  if (x1 < 0 || (x1 - x0 + 1) % 80 != 0) return std::nullopt;
  return Cells{x0, y0, (x1 - x0 + 1) / 80, y1 - y0 + 1};
}

bool tools_installed() {
  return in_path("Xvfb") && in_path("xterm") && in_path("xwd") && in_path("xdotool");
}

TEST(StockXterm, ShowsTheHelpWindowOnTheAdaptersBrown) {
  if (!tools_installed()) GTEST_SKIP() << "Xvfb, xterm, xwd or xdotool is not installed";
  const TempDir dir;
  dir.write("T.TXT", "Une ligne\r\nUne autre\r\n");
  ASSERT_EQ(
      run_process({MIRALD_BINARY, "make", (dir / "T.TXT").string(), "-o", (dir / "T.COM").string()})
          .status,
      0);
  // Declared after the directory and before xterm, so that on any return xterm's object is
  // destroyed first and the directory last.
  const XDisplay display(dir.path());
  // xterm's own defaults: TERM=xterm, its palette, no COLORTERM.
  ChildProcess xterm = ChildProcess::in_background(
      {.argv = {"timeout", "100", "xterm", "-geometry", "80x25+0+0", "-e", MIRALD_BINARY, "T.COM"},
       .env = {"DISPLAY=" + display.name(), "COLORTERM="},
       .dir = dir.path()},
      dir / "xterm.log");
  const auto shot = [&] { return Screenshot::take(display.name()); };
  std::optional<Cells> cells;
  for (auto deadline = Clock::now() + 20s; !cells && Clock::now() < deadline;
       std::this_thread::sleep_for(100ms))
    if (const auto s = shot()) cells = find_cells(*s);
  ASSERT_TRUE(cells) << "no top bar on the screen; xterm: " << TempDir::read(dir / "xterm.log");
  // xterm stands at +0+0, so this point is inside it. Without a window manager, keys go to the
  // window under the pointer.
  const ProcessResult pointer =
      run_process({"xdotool", "mousemove", "20", "20"}, {"DISPLAY=" + display.name()});
  ASSERT_EQ(pointer.status, 0) << pointer.output;
  // F1 until the window's inside (row 4, column 40, a blank cell) leaves the
  // text area's black: the first key may come before the copy reads keys.
  std::optional<Rgb> inside;
  for (auto deadline = Clock::now() + 20s; !inside && Clock::now() < deadline;) {
    // One key each round, then time to redraw. The loop ends at the first reading that is not
    // black, so no further F1 follows it.
    run_process({"xdotool", "key", "F1"}, {"DISPLAY=" + display.name()});
    std::this_thread::sleep_for(300ms);
    if (const auto s = shot(); s && nearest(cells->centre(*s, 4, 40)) != 0)
      inside = cells->centre(*s, 4, 40);
  }
  ASSERT_TRUE(inside) << "the help window did not open";
  EXPECT_EQ(nearest(*inside), brown) << *inside << " is not the adapter's brown " << adapter[brown]
                                     << " (xterm's yellow is rgb(205, 205, 0))";
  // A second point, lower and further left, shows that the brown is not confined to one cell.
  if (const auto s = shot()) {
    EXPECT_EQ(nearest(cells->centre(*s, 17, 30)), brown) << cells->centre(*s, 17, 30);
  }
  run_process({"xdotool", "key", "Escape", "Escape"}, {"DISPLAY=" + display.name()});
  // The wait is bounded, and `timeout` ends an xterm that has run for 100 seconds.
  xterm.wait_for(5000ms);
}

}  // namespace
}  // namespace mirald::test
