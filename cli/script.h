// Input scripts for a headless run: blank-separated tokens, each one
// keystroke or one mouse action, given to the program one per wait.
#pragma once

#include <stdexcept>
#include <string_view>
#include <variant>
#include <vector>

#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/mouse.h"

namespace mirald::cli {

struct Break {  // Ctrl-Break
  bool operator==(const Break&) const = default;
};
struct Press {
  Button button;
  bool operator==(const Press&) const = default;
};
struct Release {
  Button button;
  bool operator==(const Release&) const = default;
};
struct Click {  // press then release, within one wait
  Button button;
  bool operator==(const Click&) const = default;
};
struct Move {  // rows down, negative for up
  int rows;
  bool operator==(const Move&) const = default;
};

using Token = std::variant<Key, Break, Press, Release, Click, Move>;

// The message is "unknown key 'NAME'" or says what is wrong with a mouse token.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Keys: the names of key_named() and "C-Break". Mouse: "click:B", "press:B",
// "release:B" with B one of left, right, middle, and "move:N".
Token parse_token(std::string_view word);
std::vector<Token> parse_script(std::string_view script);

// Does to the PC's keyboard or mouse what the token says.
void deliver(Machine& pc, const Token& token);

}  // namespace mirald::cli
