#include "machine/bios_keys.h"

#include <array>
#include <cstdint>

namespace mirald {
namespace {

struct Named {
  std::string_view name;
  Key key;
};

constexpr std::array<Named, 30> named_keys = {{
    {"Esc", {0x1B, 0x01}},    {"Enter", {0x0D, 0x1C}},  {"Space", {0x20, 0x39}},
    {"Tab", {0x09, 0x0F}},    {"Backspace", {0x08, 0x0E}}, {"Up", {0x00, 0x48}},
    {"Down", {0x00, 0x50}},   {"Left", {0x00, 0x4B}},   {"Right", {0x00, 0x4D}},
    {"PgUp", {0x00, 0x49}},   {"PgDn", {0x00, 0x51}},   {"Home", {0x00, 0x47}},
    {"End", {0x00, 0x4F}},    {"Ins", {0x00, 0x52}},    {"Del", {0x00, 0x53}},
    {"C-Home", {0x00, 0x77}}, {"C-End", {0x00, 0x75}},  {"C-PgUp", {0x00, 0x84}},
    {"C-PgDn", {0x00, 0x76}}, {"C-c", {0x03, 0x2E}},    {"F10", {0x00, 0x44}},
    {"F1", {0x00, 0x3B}},     {"F2", {0x00, 0x3C}},     {"F3", {0x00, 0x3D}},
    {"F4", {0x00, 0x3E}},     {"F5", {0x00, 0x3F}},     {"F6", {0x00, 0x40}},
    {"F7", {0x00, 0x41}},     {"F8", {0x00, 0x42}},     {"F9", {0x00, 0x43}},
}};

// Scan codes of the US layout for the printable ASCII characters 0x20-0x7E.
constexpr std::string_view row_keys[] = {
    "1234567890-=",   // 0x02..0x0D
    "qwertyuiop[]",   // 0x10..0x1B
    "asdfghjkl;'`",   // 0x1E..0x29
    "\\zxcvbnm,./",   // 0x2B..0x35
};
constexpr std::uint8_t row_first_scan[] = {0x02, 0x10, 0x1E, 0x2B};
constexpr std::string_view shifted = "!@#$%^&*()_+QWERTYUIOP{}ASDFGHJKL:\"~|ZXCVBNM<>?";
constexpr std::string_view unshifted = "1234567890-=qwertyuiop[]asdfghjkl;'`\\zxcvbnm,./";

std::uint8_t ascii_scan(char c) {
  if (c == ' ') return 0x39;
  if (auto i = shifted.find(c); i != std::string_view::npos) c = unshifted[i];
  for (int r = 0; r < 4; ++r)
    if (auto i = row_keys[r].find(c); i != std::string_view::npos)
      return static_cast<std::uint8_t>(row_first_scan[r] + i);
  return 0;
}

}  // namespace

std::optional<Key> key_named(std::string_view name) {
  for (const auto& k : named_keys)
    if (k.name == name) return k.key;
  if (name.size() == 1 && name[0] > 0x20 && name[0] < 0x7F) return key_for_char(name[0]);
  return std::nullopt;
}

Key key_for_char(unsigned char ch) {
  if (ch == 0x0D) return {0x0D, 0x1C};
  if (ch == 0x09) return {0x09, 0x0F};
  if (ch == 0x08) return {0x08, 0x0E};
  if (ch == 0x1B) return {0x1B, 0x01};
  if (ch >= 0x20 && ch < 0x7F) return {ch, ascii_scan(static_cast<char>(ch))};
  return {ch, 0x00};
}

}  // namespace mirald
