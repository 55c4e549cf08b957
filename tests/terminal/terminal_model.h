// A tiny terminal that understands what the painter writes (cursor
// position, erase display, SGR, cursor visibility, UTF-8 text), to check
// what a terminal would show after it, and how many cells it wrote.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirald::test {

class TerminalModel {
 public:
  TerminalModel(int rows, int columns);

  struct Cell {
    char32_t glyph = U' ';
    std::string sgr;  // the SGR parameters in force when it was written
    bool operator==(const Cell&) const = default;
  };

  // Fails the current test on a sequence it does not know.
  void apply(std::string_view bytes);

  const Cell& at(int row, int column) const;
  int row() const { return row_; }
  int column() const { return column_; }
  bool cursor_shown() const { return cursor_shown_; }
  int written() const { return written_; }  // glyphs written since the last reset_count
  void reset_count() { written_ = 0; }

 private:
  void control(std::string_view params, char final_byte);
  void put(char32_t c);
  int rows_, columns_;
  std::vector<Cell> cells_;
  int row_ = 0, column_ = 0;
  bool cursor_shown_ = true;
  bool wrap_pending_ = false;
  std::string sgr_ = "0";
  int written_ = 0;
};

}  // namespace mirald::test
