/*
 * Turns the words of a script into tokens and applies a token to the machine. parse_script passes
 * each word to parse_token, which throws at the first bad one, so a caller gets the whole list or
 * nothing. deliver then picks the keyboard or mouse call by the token's type.
 */
#include "cli/script.h"

#include <charconv>
#include <string>

#include "cli/split_blanks.h"
#include "machine/bios_keys.h"

namespace mirald::cli {
namespace {

Button button_named(std::string_view token, std::string_view name) {
  if (name == "left") return Button::left;
  if (name == "right") return Button::right;
  if (name == "middle") return Button::middle;
  throw ScriptError("unknown mouse button in '" + std::string(token) + "' (left, right or middle)");
}

// std::from_chars reads a minus sign but no plus, so a leading '+' is dropped first: "+3" gives 3
// and "-2" gives -2. `end` stays right because remove_prefix moves only the start.
int rows_of(std::string_view token, std::string_view number) {
  int rows = 0;
  const char* end = number.data() + number.size();
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  auto [ptr, ec] = std::from_chars(number.data(), end, rows);
  // Refuses "move:" and "move:+", which leave nothing to read, "move:3x", which stops before the
  // end, and a number too large for int.
  if (number.empty() || ec != std::errc() || ptr != end)
    throw ScriptError("bad row count in '" + std::string(token) + "'");
  return rows;
}

}  // namespace

Token parse_token(std::string_view word) {
  if (word == "C-Break") return Break{};
  // A lone ":" is looked up as a key, not split. A longer word whose action is unknown also falls
  // through to the key names.
  if (word.size() > 1) {
    if (auto colon = word.find(':'); colon != std::string_view::npos) {
      std::string_view action = word.substr(0, colon);
      std::string_view rest = word.substr(colon + 1);
      if (action == "click") return Click{button_named(word, rest)};
      if (action == "press") return Press{button_named(word, rest)};
      if (action == "release") return Release{button_named(word, rest)};
      if (action == "move") return Move{rows_of(word, rest)};
    }
  }
  if (auto key = key_named(word)) return *key;
  throw ScriptError("unknown key '" + std::string(word) + "'");
}

std::vector<Token> parse_script(std::string_view script) {
  std::vector<Token> tokens;
  for (const std::string& word : split_blanks(script)) tokens.push_back(parse_token(word));
  return tokens;
}

void deliver(Machine& pc, const Token& token) {
  struct Visitor {
    Machine& pc;
    void operator()(const Key& key) const { pc.keyboard().push(key); }
    void operator()(const Break&) const { pc.keyboard().push_break(); }
    void operator()(const Press& p) const { pc.mouse().press(p.button); }
    void operator()(const Release& r) const { pc.mouse().release(r.button); }
    void operator()(const Click& c) const {
      pc.mouse().press(c.button);
      pc.mouse().release(c.button);
    }
    void operator()(const Move& m) const { pc.mouse().move_rows(m.rows); }
  };
  // std::visit needs a call for every alternative, so a new token type has to get its operator
  // here before this compiles.
  std::visit(Visitor{pc}, token);
}

}  // namespace mirald::cli
