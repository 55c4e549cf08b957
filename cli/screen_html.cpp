/*
 * Writes a snapshot as one HTML page whose colours are style sheet classes. style_sheet defines a
 * foreground and a background class for each of the 16 palette entries, and span_open refers to
 * them by number, so the two must agree on the class names. screen_html walks the cells, opens a
 * span for each run of equal style and escapes the characters within.
 */
#include <cstdio>

#include "cli/screen_formats.h"
#include "text/attribute_style.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace mirald::cli {
namespace {

std::string hex(const Rgb& c) {
  // Room for "#", six digits and the closing null: 170, 85, 0 gives "#AA5500".
  char out[8];
  std::snprintf(out, sizeof out, "#%02X%02X%02X", c.r, c.g, c.b);
  return out;
}

std::string style_sheet() {
  std::string css =
      "body{margin:0;background:#000}\n"
      "pre{display:inline-block;margin:0;padding:0.5em 1em;"
      "font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",Consolas,monospace;"
      "font-size:16px;line-height:1.15}\n"
      // Blocks of one line's height, so that backgrounds leave no gaps
      // between rows and box-drawing lines join.
      "pre span{display:inline-block;vertical-align:top}\n"
      ".u{text-decoration:underline}\n"
      ".k{animation:k 1s steps(1) infinite}\n"
      "@keyframes k{50%{color:transparent}}\n";
  for (int i = 0; i < 16; ++i) {
    const std::string colour = hex(palette[static_cast<std::size_t>(i)]);
    css += ".f" + std::to_string(i) + "{color:" + colour + "}";
    css += ".b" + std::to_string(i) + "{background:" + colour + "}\n";
  }
  return css;
}

// Foreground 14 on background 1 with blink gives class="f14 b1 k".
std::string span_open(const CellStyle& style) {
  std::string out = "<span class=\"f" + std::to_string(style.fg) + " b" + std::to_string(style.bg);
  if (style.blink) out += " k";
  if (style.underline) out += " u";
  return out + "\">";
}

// Screen characters that mean something in HTML become entities, so that text on the screen cannot
// form tags.
void append_escaped(std::string& out, char32_t c) {
  switch (c) {
    case U'&':
      out += "&amp;";
      break;
    case U'<':
      out += "&lt;";
      break;
    case U'>':
      out += "&gt;";
      break;
    case U'"':
      out += "&quot;";
      break;
    default:
      utf8::append(out, c);
  }
}

}  // namespace

std::string screen_html(const Snapshot& shot, bool bright_background) {
  // In mode 7 the page takes background 0; otherwise the border's low four bits choose it, so 0x1E
  // gives class b14.
  const bool mono = shot.mode == 7;
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"fr\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>MIRALD</title>\n<style>\n" +
      style_sheet() + "</style>\n</head>\n<body>\n<pre class=\"b" +
      std::to_string(mono ? 0 : shot.border & 0x0F) + "\">";
  for (int row = 0; row < Video::rows; ++row) {
    // Empty at the start of a row, and so unequal to any style: the first cell always opens a
    // span, and no span runs over a line end.
    std::optional<CellStyle> current;
    for (int column = 0; column < Video::columns; ++column) {
      const std::uint8_t* cell = &shot.cells[(row * Video::columns + column) * 2];
      CellStyle style = cell_style(cell[1], mono, bright_background);
      if (style != current) {
        if (current) out += "</span>";
        out += span_open(style);
        current = style;
      }
      append_escaped(out, cp437::glyph(cell[0]));
    }
    // Closes the row's last run, which is open since each row has cells.
    out += "</span>";
    // Newlines stand between rows only, 24 of them for 25 rows.
    if (row + 1 < Video::rows) out += '\n';
  }
  out += "</pre>\n</body>\n</html>\n";
  return out;
}

}  // namespace mirald::cli
