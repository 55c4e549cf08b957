/*
 * Maps a format's name to its enum value and sends a snapshot to the writer for that format.
 */
#include "cli/screen_formats.h"

namespace mirald::cli {

// Names match exactly, in lower case; another name gives nothing.
std::optional<Format> format_named(std::string_view name) {
  if (name == "text") return Format::text;
  if (name == "json") return Format::json;
  if (name == "ansi") return Format::ansi;
  if (name == "html") return Format::html;
  return std::nullopt;
}

std::string format_screen(const Snapshot& shot, Format format, bool bright_background) {
  switch (format) {
    case Format::text:
      return screen_text(shot);
    case Format::json:
      return screen_json(shot);
    case Format::ansi:
      return screen_ansi(shot, bright_background);
    case Format::html:
      return screen_html(shot, bright_background);
  }
  // Reached only by a value outside the enum, as each format returns above.
  return {};
}

}  // namespace mirald::cli
