/*
 * Turns colour arguments into numbers and throws MakeError, quoting the argument, when one cannot
 * be read. A single colour is tried as a decimal number first and then looked up by name; a pair
 * is cut at its comma and each half goes through the same parser. The hex form is separate and
 * yields raw bytes without any limit on their values.
 */
#include "maker/colour_parsing.h"

#include <array>
#include <charconv>
#include <string>

#include "maker/make_error.h"
#include "text/visible_text.h"

namespace mirald::maker {
namespace {

// The index is the colour number, so the order must stay. The names must be lower case, because
// same_letters folds only the text it is given.
constexpr std::array<std::string_view, 16> colour_names = {
    "black",    "blue",         "green",    "cyan",      "red",        "magenta",
    "brown",    "lightgray",    "darkgray", "lightblue", "lightgreen", "lightcyan",
    "lightred", "lightmagenta", "yellow",   "white"};

}  // namespace

// The mask keeps the index inside the table for any byte: 17 gives the name of colour 1.
std::string_view colour_name(std::uint8_t colour) { return colour_names[colour & 0x0F]; }

namespace {

// Folds A to Z in `a` only; `b` must already be lower case.
bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::uint8_t parse_colour(std::string_view text) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text has to be digits to count as a number. "16" is refused here with its own
  // message, while "7x" or a number too big for unsigned goes on to the names and fails there.
  if (!text.empty() && ec == std::errc() && end == text.data() + text.size()) {
    if (value <= 15) return static_cast<std::uint8_t>(value);
    throw MakeError("colour " + std::string(text) + " is not within 0 to 15");
  }
  for (std::size_t i = 0; i < colour_names.size(); ++i)
    if (same_letters(text, colour_names[i])) return static_cast<std::uint8_t>(i);
  std::string names;
  for (const std::string_view name : colour_names)
    names += (names.empty() ? "" : ", ") + std::string(name);
  throw MakeError("'" + visible_text(text) +
                  "' is neither a colour number (0 to 15) nor a colour name (" + names + ")");
}

ColourPair parse_colour_pair(std::string_view text, std::uint8_t max_bg) {
  const auto comma = text.find(',');
  if (comma == std::string_view::npos)
    throw MakeError("colours '" + visible_text(text) + "' are not of the form FG,BG");
  // Only the first comma separates, so in "7,1,2" the background is "1,2", which parse_colour
  // refuses. An empty half is refused too.
  const ColourPair pair{parse_colour(text.substr(0, comma)), parse_colour(text.substr(comma + 1))};
  if (pair.bg > max_bg)
    throw MakeError("background " + std::to_string(pair.bg) + " is not within 0 to " +
                    std::to_string(max_bg));
  return pair;
}

ColourBytes parse_settings_hex(std::string_view text) {
  ColourBytes bytes{};
  if (text.size() != 2 * bytes.size())
    throw MakeError("settings '" + visible_text(text) + "' are not exactly 12 hex digits");
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const int high = hex_digit(text[2 * i]);
    const int low = hex_digit(text[2 * i + 1]);
    if (high < 0 || low < 0)
      throw MakeError("settings '" + visible_text(text) + "' are not exactly 12 hex digits");
    // The first digit is the high half: "1F" gives 1 * 16 + 15 = 31.
    bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return bytes;
}

}  // namespace mirald::maker
