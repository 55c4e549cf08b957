// The (character, scan code) pairs that a PC BIOS delivers for keys, with
// the names by which scripts and tests call them. Both the key names of
// input scripts and the keys that the terminal runner decodes come from
// these tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>

#include "machine/keyboard.h"

namespace mirald {

// The keys that type a blank or a control character of their own.
struct TypingKey {
  std::string_view name;
  Key key;
};

inline constexpr TypingKey typing_keys[] = {
    {"Esc", {0x1B, 0x01}}, {"Enter", {0x0D, 0x1C}},     {"Space", {0x20, 0x39}},
    {"Tab", {0x09, 0x0F}}, {"Backspace", {0x08, 0x0E}},
};

// The keys that give character 0 and a scan code of their own, alone and
// with Shift, Ctrl or Alt.
struct ExtendedKey {
  std::string_view name;
  std::string_view ctrl_name;  // scripts name these keys with Ctrl too
  std::uint8_t plain, shift, ctrl, alt;
  // Only the enhanced keyboard has it, and only the BIOS's enhanced
  // services deliver it; scripts type the keys that every PC has.
  bool enhanced = false;
};

inline constexpr ExtendedKey extended_keys[] = {
    {"Up", {}, 0x48, 0x48, 0x8D, 0x98},
    {"Down", {}, 0x50, 0x50, 0x91, 0xA0},
    {"Left", {}, 0x4B, 0x4B, 0x73, 0x9B},
    {"Right", {}, 0x4D, 0x4D, 0x74, 0x9D},
    {"PgUp", "C-PgUp", 0x49, 0x49, 0x84, 0x99},
    {"PgDn", "C-PgDn", 0x51, 0x51, 0x76, 0xA1},
    {"Home", "C-Home", 0x47, 0x47, 0x77, 0x97},
    {"End", "C-End", 0x4F, 0x4F, 0x75, 0x9F},
    {"Ins", {}, 0x52, 0x52, 0x92, 0xA2},
    {"Del", {}, 0x53, 0x53, 0x93, 0xA3},
    // F1 to F12 in order, as function_key() counts them.
    {"F1", {}, 0x3B, 0x54, 0x5E, 0x68},
    {"F2", {}, 0x3C, 0x55, 0x5F, 0x69},
    {"F3", {}, 0x3D, 0x56, 0x60, 0x6A},
    {"F4", {}, 0x3E, 0x57, 0x61, 0x6B},
    {"F5", {}, 0x3F, 0x58, 0x62, 0x6C},
    {"F6", {}, 0x40, 0x59, 0x63, 0x6D},
    {"F7", {}, 0x41, 0x5A, 0x64, 0x6E},
    {"F8", {}, 0x42, 0x5B, 0x65, 0x6F},
    {"F9", {}, 0x43, 0x5C, 0x66, 0x70},
    {"F10", {}, 0x44, 0x5D, 0x67, 0x71},
    {"F11", {}, 0x85, 0x87, 0x89, 0x8B, true},
    {"F12", {}, 0x86, 0x88, 0x8A, 0x8C, true},
};

void no_such_key();

// The key so named; a name not in the tables does not compile.
consteval Key typing_key(std::string_view name) {
  for (const TypingKey& k : typing_keys)
    if (k.name == name) return k.key;
  no_such_key();
  return {};
}
consteval ExtendedKey extended_key(std::string_view name) {
  for (const ExtendedKey& k : extended_keys)
    if (k.name == name) return k;
  no_such_key();
  return {};
}

// F1 to F12.
constexpr const ExtendedKey& function_key(int n) {
  constexpr std::size_t f1 = std::size(extended_keys) - 12;
  return extended_keys[f1 + static_cast<std::size_t>(n - 1)];
}
static_assert(function_key(1).name == "F1" && function_key(10).name == "F10" &&
              function_key(12).name == "F12");

// A named key: the names of the two tables (but not the enhanced keys),
// the Ctrl names, "C-c", or one printable ASCII character. "C-Break" is not
// a keystroke (see Keyboard::push_break).
std::optional<Key> key_named(std::string_view name);

// The keystroke that types a code page 437 character: US layout scan codes
// for ASCII, scan code 0 for the characters typed through Alt and the keypad.
Key key_for_char(unsigned char ch);

}  // namespace mirald
