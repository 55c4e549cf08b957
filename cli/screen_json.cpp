/*
 * Renders a snapshot as one JSON object, built by appending to a string: three grids with one
 * string per screen row, then the cursor, mode, palette, border and printer bytes. Each grid comes
 * from append_rows, which walks the cells and leaves it to a small callback how a cell is spelled.
 * Every member before "printer" ends with its own comma, so "printer" has to stay last.
 */
#include <cstdio>

#include "cli/screen_formats.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace mirald::cli {
namespace {

// A byte takes two digits even when it is small, 0x0A giving "0a", so column n of a row starts at
// offset 2n of its string.
void append_hex(std::string& out, std::uint8_t byte) {
  constexpr char digits[] = "0123456789abcdef";
  out += digits[byte >> 4];
  out += digits[byte & 0x0F];
}

// Glyphs are never quotes or controls except through the ASCII range, so
// only that range needs escaping.
void append_json_char(std::string& out, char32_t c) {
  if (c == U'"' || c == U'\\') {
    out += '\\';
    out += static_cast<char>(c);
  } else if (c < 0x20) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
    out += escape;
  } else {
    utf8::append(out, c);
  }
}

// A cell is two bytes, the character and then its attribute, hence the factor 2 in the index. The
// callback gets a pointer to the first of them and may read both.
template <typename Cell>
void append_rows(std::string& out, const char* key, const Snapshot& shot, Cell cell) {
  out += "  \"";
  out += key;
  out += "\": [\n";
  for (int row = 0; row < Video::rows; ++row) {
    out += "    \"";
    for (int column = 0; column < Video::columns; ++column)
      cell(out, &shot.cells[(row * Video::columns + column) * 2]);
    // JSON allows no comma after the last element, so the last row goes without one.
    out += row + 1 < Video::rows ? "\",\n" : "\"\n";
  }
  out += "  ],\n";
}

}  // namespace

std::string screen_json(const Snapshot& shot) {
  std::string out = "{\n";
  append_rows(out, "chars", shot, [](std::string& o, const std::uint8_t* cell) {
    append_json_char(o, cp437::glyph(cell[0]));
  });
  // The character bytes as they are: "chars" shows byte 0 as a blank.
  append_rows(out, "codes", shot,
              [](std::string& o, const std::uint8_t* cell) { append_hex(o, cell[0]); });
  append_rows(out, "attrs", shot,
              [](std::string& o, const std::uint8_t* cell) { append_hex(o, cell[1]); });
  out += "  \"cursor\": [" + std::to_string(shot.cursor.row) + ", " +
         std::to_string(shot.cursor.column) + "],\n";
  out += "  \"cursor_visible\": ";
  out += shot.cursor_visible ? "true,\n" : "false,\n";
  out += "  \"mode\": " + std::to_string(shot.mode) + ",\n";
  out += "  \"ended\": ";
  out += shot.ended ? "true,\n" : "false,\n";
  out += "  \"palette\": [";
  for (std::size_t i = 0; i < shot.palette.size(); ++i) {
    if (i > 0) out += ", ";
    out += "[" + std::to_string(shot.palette[i].first) + ", " +
           std::to_string(shot.palette[i].second) + "]";
  }
  out += "],\n";
  out += "  \"border\": " + std::to_string(shot.border) + ",\n";
  out += "  \"printer\": \"";
  // Printed bytes may have any value and need not form valid UTF-8, so they go out as hex digits.
  for (char byte : shot.printed) append_hex(out, static_cast<std::uint8_t>(byte));
  out += "\"\n}\n";
  return out;
}

}  // namespace mirald::cli
