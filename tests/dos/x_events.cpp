/*
 * Parses a script token, then picks the xdotool words by the kind of event it holds. Keys go
 * through a table of scan codes or a switch on the character, buttons become X button numbers, and
 * moves become vertical pixels. Whatever cannot be sent ends in std::invalid_argument.
 */
#include "tests/dos/x_events.h"

#include <stdexcept>
#include <variant>

#include "cli/script.h"

namespace mirald::test {
namespace {

// The pause between the press and the release of a click, as between events.
constexpr const char* click_pause = "0.04";

std::string x_button(Button b) {
  switch (b) {
    case Button::left:
      return "1";
    case Button::middle:
      return "2";
    case Button::right:
      return "3";
  }
  throw std::invalid_argument("no such button");
}

struct ExtendedKey {
  std::uint8_t scan;
  const char* keysym;
};

constexpr ExtendedKey extended_keys[] = {
    {0x48, "Up"},        {0x50, "Down"},     {0x4B, "Left"},       {0x4D, "Right"},
    {0x49, "Prior"},     {0x51, "Next"},     {0x47, "Home"},       {0x4F, "End"},
    {0x52, "Insert"},    {0x53, "Delete"},   {0x3B, "F1"},         {0x3C, "F2"},
    {0x3D, "F3"},        {0x3E, "F4"},       {0x3F, "F5"},         {0x40, "F6"},
    {0x41, "F7"},        {0x42, "F8"},       {0x43, "F9"},         {0x44, "F10"},
    {0x77, "ctrl+Home"}, {0x75, "ctrl+End"}, {0x84, "ctrl+Prior"}, {0x76, "ctrl+Next"},
};

std::string keysym(Key key, std::string_view token) {
  // Character 0 marks a key known only by its scan code. A scan code missing from the table falls
  // through the switch and the letter test to the throw at the end.
  if (key.ch == 0) {
    for (const auto& k : extended_keys)
      if (k.scan == key.scan) return k.keysym;
  }
  switch (key.ch) {
    case 0x1B:
      return "Escape";
    case 0x0D:
      return "Return";
    case 0x09:
      return "Tab";
    case 0x08:
      return "BackSpace";
    case 0x20:
      return "space";
    case 0x03:
      return "ctrl+c";
    case '?':
      return "question";
    case '/':
      return "slash";
    default:
      break;
  }
  const char c = static_cast<char>(key.ch);
  // For these characters the X key name is the character itself; other punctuation needs a name of
  // its own, as "question" above.
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
    return std::string(1, c);
  throw std::invalid_argument("no X key for '" + std::string(token) + "'");
}

}  // namespace

// One row is 8 / 0.5139 = 15.57, cut to 15 pixels; -2 rows are -31.13, cut to -31.
int move_pixels(int rows) { return static_cast<int>(rows * 8 / (0.5 * 1.0278)); }

std::vector<std::string> xdotool_words(std::string_view token) {
  cli::Token parsed;
  try {
    parsed = cli::parse_token(token);
  } catch (const cli::ScriptError& e) {
    // Callers then have one exception type to catch, for a malformed token and for one X cannot
    // send.
    throw std::invalid_argument(e.what());
  }
  // std::visit needs an overload for each kind of token, so a kind added without one does not
  // compile.
  struct Visitor {
    std::string_view token;
    std::vector<std::string> operator()(const Key& k) const { return {"key", keysym(k, token)}; }
    std::vector<std::string> operator()(const cli::Break&) const {
      throw std::invalid_argument("X cannot send Ctrl-Break to DOSBox");
    }
    std::vector<std::string> operator()(const cli::Press& p) const {
      return {"mousedown", x_button(p.button)};
    }
    std::vector<std::string> operator()(const cli::Release& r) const {
      return {"mouseup", x_button(r.button)};
    }
    std::vector<std::string> operator()(const cli::Click& c) const {
      // One xdotool command runs all three steps, so the button is held for the length of the
      // pause.
      return {"mousedown", x_button(c.button), "sleep", click_pause, "mouseup", x_button(c.button)};
    }
    std::vector<std::string> operator()(const cli::Move& m) const {
      // The "--" ends the options; without it a negative count such as -31 would be read as one.
      return {"mousemove_relative", "--", "0", std::to_string(move_pixels(m.rows))};
    }
  };
  return std::visit(Visitor{token}, parsed);
}

}  // namespace mirald::test
