// The (character, scan code) pairs that a PC BIOS delivers for keys, with
// the names by which scripts and tests call them.
#pragma once

#include <optional>
#include <string_view>

#include "machine/keyboard.h"

namespace mirald {

// A named key: "Esc", "Enter", "Space", "Tab", "Backspace", "Up", "Down",
// "Left", "Right", "PgUp", "PgDn", "Home", "End", "Ins", "Del", "F1" to
// "F10", "C-Home", "C-End", "C-PgUp", "C-PgDn", "C-c", or one printable
// ASCII character. "C-Break" is not a keystroke (see Keyboard::push_break).
std::optional<Key> key_named(std::string_view name);

// The keystroke that types a code page 437 character: US layout scan codes
// for ASCII, scan code 0 for the characters typed through Alt and the keypad.
Key key_for_char(unsigned char ch);

}  // namespace mirald
