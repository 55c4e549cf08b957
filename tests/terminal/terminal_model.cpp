/*
 * Interprets the painter's bytes strictly. apply cuts them into control sequences, which control
 * turns into changes of position, rendition and cursor visibility, and into UTF-8 characters,
 * which put stores with the rendition in force. All state carries over from one apply to the next.
 */
#include "terminal_model.h"

#include <gtest/gtest.h>

namespace mirald::test {

TerminalModel::TerminalModel(int rows, int columns)
    : rows_(rows), columns_(columns), cells_(static_cast<std::size_t>(rows * columns)) {}

const TerminalModel::Cell& TerminalModel::at(int row, int column) const {
  return cells_[static_cast<std::size_t>(row * columns_ + column)];
}

void TerminalModel::apply(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1B) {
      ASSERT_LT(i + 1, bytes.size());
      ASSERT_EQ(bytes[i + 1], '[') << "unknown escape at " << i;
      std::size_t j = i + 2;
      while (j < bytes.size() && (bytes[j] < 0x40 || bytes[j] > 0x7E)) ++j;
      ASSERT_LT(j, bytes.size()) << "unfinished sequence";
      control(bytes.substr(i + 2, j - i - 2), bytes[j]);
      i = j + 1;
      continue;
    }
    ASSERT_GE(b, 0x20) << "control byte " << int(b) << " in the output";
    const std::size_t extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    ASSERT_LT(i + extra, bytes.size()) << "unfinished UTF-8";
    // The mask keeps the payload bits of the lead byte. For E2 95 90, `extra` is 2 and the mask
    // 0x0F, so c goes from 0x2 to 0x95 to 0x2550.
    char32_t c = extra ? b & (0x3F >> extra) : b;
    for (std::size_t k = 1; k <= extra; ++k)
      c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    put(c);
    i += extra + 1;
  }
}

void TerminalModel::control(std::string_view params, char final_byte) {
  const std::string p(params);
  if (final_byte == 'H') {
    // Positions are counted from 1 in the sequence and from 0 here; no parameters means the top
    // left corner.
    int r = 1, c = 1;
    if (!p.empty()) {
      ASSERT_EQ(std::sscanf(p.c_str(), "%d;%d", &r, &c), 2) << p;
    }
    row_ = r - 1;
    column_ = c - 1;
    wrap_pending_ = false;
  } else if (final_byte == 'J') {
    ASSERT_EQ(p, "2");
    for (auto& cell : cells_) cell = Cell{U' ', sgr_};
  } else if (final_byte == 'm') {
    ASSERT_EQ(p.substr(0, 1), "0") << "an SGR that does not start from a reset: " << p;
    sgr_ = p;
  } else if (p == "?25" && (final_byte == 'h' || final_byte == 'l')) {
    cursor_shown_ = final_byte == 'h';
  } else {
    ADD_FAILURE() << "unknown sequence " << p << final_byte;
  }
}

void TerminalModel::put(char32_t c) {
  ASSERT_FALSE(wrap_pending_) << "a glyph written past the end of row " << row_;
  ASSERT_LT(row_, rows_);
  ASSERT_LT(column_, columns_);
  cells_[static_cast<std::size_t>(row_ * columns_ + column_)] = Cell{c, sgr_};
  ++written_;
  // After the last column the position stays put, and the next glyph fails the test unless a
  // cursor position comes first.
  if (column_ + 1 < columns_)
    ++column_;
  else
    wrap_pending_ = true;
}

}  // namespace mirald::test
