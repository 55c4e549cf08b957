// What a copy is made of besides its text: the names, the colours and the
// switches that go into its settings block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "program/core/image_layout.h"

namespace mirald::maker {

struct ColourPair {
  std::uint8_t fg;
  std::uint8_t bg;
  bool operator==(const ColourPair&) const = default;
};

// text_attr, bar_attr, text_bg, text_fg, bar_bg, bar_fg as stored at offset 3.
using ColourBytes = std::array<std::uint8_t, image::colour_count>;

enum class TextEncoding { utf8, cp437 };

constexpr std::uint8_t default_page_length = 66;
constexpr std::uint8_t default_substitute = '?';

// How the user's text becomes the text of a copy.
struct TextOptions {
  TextEncoding encoding = TextEncoding::utf8;
  std::string from;            // an encoding for iconv to read, or empty for UTF-8
  bool transliterate = false;  // nearest forms for characters that code page 437 lacks
  // Stands for each character that code page 437 lacks (and transliteration, when asked for).
  std::optional<std::uint8_t> substitute;
  bool keep_line_ends = false;  // leave bare LFs bare and add no line end at the end
  bool wrap = false;            // expand TABs, then break lines wider than the screen at blanks
  std::size_t tab_stops = 0;    // expand TABs to stops this far apart; 0: 8 with wrap, else keep
};

struct CopyOptions : TextOptions {
  std::string program_name;  // the copy's own file, which F3 rewrites
  std::string text_name;     // the file that F2 writes
  std::optional<ColourPair> text_colours;
  std::optional<ColourPair> bar_colours;
  std::optional<ColourBytes> settings;  // all six colour bytes as they are
  bool mouse = true;
  std::uint8_t page_length = default_page_length;  // 0: no page breaks
};

}  // namespace mirald::maker
