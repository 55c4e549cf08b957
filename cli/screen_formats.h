// The ways `mirald shot` writes a screen: plain text, JSON for tests and
// tools, ANSI colours for a terminal, and an HTML page for pictures.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/snapshot.h"

namespace mirald::cli {

enum class Format { text, json, ansi, html };

std::optional<Format> format_named(std::string_view name);

// 25 lines of 80 glyphs in UTF-8, character 0 as a blank.
std::string screen_text(const Snapshot& shot);
// One object: chars, attrs, cursor, cursor_visible, mode, ended, palette,
// border and printer (hex of the bytes taken).
std::string screen_json(const Snapshot& shot);
// One line per row with SGR colours, reset at the end of each line.
std::string screen_ansi(const Snapshot& shot, bool bright_background);
// A standalone page holding one <pre> of coloured runs.
std::string screen_html(const Snapshot& shot, bool bright_background);

std::string format_screen(const Snapshot& shot, Format format, bool bright_background);

}  // namespace mirald::cli
