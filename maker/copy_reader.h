// Reads a copy back: its settings block, its names, where its text lies, and
// whether it holds together. Safe on arbitrary bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "maker/program_image.h"
#include "program/core/image_layout.h"

namespace mirald::maker {

// The file is not a copy at all: too short, or its layout is not the program's.
class NotACopy : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PathField {
  std::array<std::uint8_t, image::path_size> bytes;
  std::string name;  // bytes 2 on, up to the first NUL
};

struct CopyDescription {
  std::size_t size;
  std::size_t start_up;  // image offset the jump at 0 leads to

  std::uint8_t text_attr, bar_attr, text_bg, text_fg, bar_bg, bar_fg;
  std::uint8_t window_attr, alert_attr, exit_attr, page_length;
  PathField text_path, program_path;
  std::uint16_t text_length, extract_handle, program_handle, last_top, top, video_segment, row_end,
      print_lines, column;
  std::uint8_t mouse_present;

  // Whether the code region is the embedded program's, byte for byte.
  bool same_program;
  // Image offset of the text; unknown when no CR LF leads to text_length
  // bytes followed by BEL NUL Ctrl-Z.
  std::optional<std::size_t> text_start;

  // What is wrong, one line each; empty for a sound copy.
  std::vector<std::string> faults;
  bool sound() const { return faults.empty(); }
};

// Throws NotACopy. `program` is the image whose code region a copy made now
// shares; copies of other builds are read by searching for their text.
CopyDescription read_copy(std::span<const std::uint8_t> bytes,
                          std::span<const std::uint8_t> program = program_image);

}  // namespace mirald::maker
