/*
 * Turns key names and typed characters into pairs of character and scan code. key_named searches
 * the header's tables first and passes a lone printable character to key_for_char. That one also
 * tries the typing keys before it asks ascii_scan, which works from the layout rows here.
 */
#include "machine/bios_keys.h"

#include <cstdint>

namespace mirald {
namespace {

// Scan codes of the US layout for the printable ASCII characters 0x20-0x7E.
constexpr std::string_view row_keys[] = {
    "1234567890-=",  // 0x02..0x0D
    "qwertyuiop[]",  // 0x10..0x1B
    "asdfghjkl;'`",  // 0x1E..0x29
    "\\zxcvbnm,./",  // 0x2B..0x35
};
constexpr std::uint8_t row_first_scan[] = {0x02, 0x10, 0x1E, 0x2B};
// Both strings must stay in step: 'Q' at index 12 becomes 'q', the first key of its row, so 0x10.
constexpr std::string_view shifted = "!@#$%^&*()_+QWERTYUIOP{}ASDFGHJKL:\"~|ZXCVBNM<>?";
constexpr std::string_view unshifted = "1234567890-=qwertyuiop[]asdfghjkl;'`\\zxcvbnm,./";

std::uint8_t ascii_scan(char c) {
  if (auto i = shifted.find(c); i != std::string_view::npos) c = unshifted[i];
  for (int r = 0; r < 4; ++r)
    if (auto i = row_keys[r].find(c); i != std::string_view::npos)
      return static_cast<std::uint8_t>(row_first_scan[r] + i);
  return 0;
}

}  // namespace

std::optional<Key> key_named(std::string_view name) {
  for (const TypingKey& k : typing_keys)
    if (k.name == name) return k.key;
  for (const ExtendedKey& k : extended_keys) {
    if (k.enhanced) continue;
    if (k.name == name) return Key{0, k.plain};
    if (!k.ctrl_name.empty() && k.ctrl_name == name) return Key{0, k.ctrl};
  }
  // Ctrl and C.
  if (name == "C-c") return Key{0x03, ascii_scan('c')};
  if (name.size() == 1 && name[0] > 0x20 && name[0] < 0x7F) return key_for_char(name[0]);
  return std::nullopt;
}

Key key_for_char(unsigned char ch) {
  // Space has to be found here: the rows lack it, so ascii_scan would give 0, not 0x39.
  for (const TypingKey& k : typing_keys)
    if (k.key.ch == ch) return k.key;
  if (ch >= 0x20 && ch < 0x7F) return {ch, ascii_scan(static_cast<char>(ch))};
  return {ch, 0x00};
}

}  // namespace mirald
