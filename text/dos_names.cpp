/*
 * Judges whether a name is one plain DOS file name and reports the first fault it meets.
 * fault_in_dos_name() checks the whole name, then has part_fault() check the part before the dot
 * and the one after it, and asks about devices last. Letters are handled as ASCII alone, so the
 * locale has no effect.
 */
#include "text/dos_names.h"

#include <algorithm>
#include <array>

namespace mirald {
namespace {

bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::optional<DosNameFault> part_fault(std::string_view part, bool in_extension) {
  using enum DosNameFault::Kind;
  if (part.empty()) return DosNameFault{empty_part, in_extension};
  if (part.size() > (in_extension ? dos_extension_size : dos_base_size))
    return DosNameFault{long_part, in_extension};
  const auto bad = std::find_if_not(part.begin(), part.end(), dos_name_char);
  if (bad != part.end()) return DosNameFault{bad_character, in_extension, *bad};
  return std::nullopt;
}

}  // namespace

bool dos_name_char(char c) {
  constexpr std::string_view punctuation = "!#$%&'()-@^_`{}~";
  return ascii_letter(c) || (c >= '0' && c <= '9') || punctuation.find(c) != std::string_view::npos;
}

std::string dos_upper(std::string_view name) {
  std::string up(name);
  std::transform(up.begin(), up.end(), up.begin(), upper);
  return up;
}

// DOS opens these devices whatever the extension, in every directory.
bool dos_device_name(std::string_view base) {
  const std::string up = dos_upper(base);
  constexpr std::array<std::string_view, 5> plain = {"CON", "PRN", "NUL", "AUX", "CLOCK$"};
  if (std::find(plain.begin(), plain.end(), up) != plain.end()) return true;
  // The length is tested first, which makes up[3] valid. COM1 to COM9 match, COM0 and COM10 do
  // not.
  return up.size() == 4 && (up.starts_with("COM") || up.starts_with("LPT")) && up[3] >= '1' &&
         up[3] <= '9';
}

std::optional<DosNameFault> fault_in_dos_name(std::string_view name) {
  using enum DosNameFault::Kind;
  if (name.empty()) return DosNameFault{empty};
  if (name.find_first_of("/\\:") != std::string_view::npos) return DosNameFault{directory};
  if (name.size() > dos_base_size + 1 + dos_extension_size) return DosNameFault{too_long};
  // Without a dot the base is the whole name. ".TXT" has an empty base and "A." an empty
  // extension, both faults; "A.B.C" is reported for its second dot before its extension is
  // checked.
  const auto dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  if (auto fault = part_fault(base, false)) return fault;
  if (dot != std::string_view::npos) {
    const std::string_view extension = name.substr(dot + 1);
    if (extension.find('.') != std::string_view::npos) return DosNameFault{more_than_one_dot};
    if (auto fault = part_fault(extension, true)) return fault;
  }
  if (dos_device_name(base)) return DosNameFault{device};
  return std::nullopt;
}

}  // namespace mirald
