#include "maker/dos_name.h"

#include <algorithm>
#include <array>

#include "machine/dos_names.h"
#include "machine/visible_text.h"
#include "maker/make_error.h"

namespace mirald::maker {
namespace {

constexpr std::size_t max_base = 8;
constexpr std::size_t max_extension = 3;

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::optional<std::string> part_fault(std::string_view part, std::string_view what,
                                      std::size_t limit) {
  if (part.empty()) return "its " + std::string(what) + " is empty";
  if (part.size() > limit)
    return "its " + std::string(what) + " has more than " + std::to_string(limit) + " characters";
  for (const char c : part) {
    if (c == '/' || c == '\\' || c == ':') return "it holds a drive or directory";
    if (!dos_name_char(c)) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || u >= 0x7F) return "it holds a character that DOS does not allow in a name";
      return "it holds '" + std::string(1, c) + "', which DOS does not allow in a name";
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> dos_name_fault(std::string_view name) {
  if (name.empty()) return "it is empty";
  if (name.find_first_of("/\\:") != std::string_view::npos) return "it holds a drive or directory";
  if (name.size() > max_base + 1 + max_extension) return "it is longer than 12 characters";
  const auto dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  if (auto fault = part_fault(base, "name part", max_base)) return fault;
  if (dot != std::string_view::npos) {
    const std::string_view extension = name.substr(dot + 1);
    if (extension.find('.') != std::string_view::npos) return "it holds more than one dot";
    if (auto fault = part_fault(extension, "extension", max_extension)) return fault;
  }
  if (dos_device_name(base)) return upper(base) + " is a DOS device";
  return std::nullopt;
}

std::string checked_dos_name(std::string_view name, std::string_view what) {
  if (auto fault = dos_name_fault(name))
    throw MakeError(std::string(what) + " '" + visible_text(name) +
                    "' is not a DOS 8.3 file name: " + *fault);
  return upper(name);
}

bool runs_as_program(std::string_view name) {
  static constexpr std::array<std::string_view, 3> programs = {".COM", ".EXE", ".BAT"};
  const std::string u = upper(name);
  return std::ranges::any_of(programs, [&](std::string_view ext) { return u.ends_with(ext); });
}

}  // namespace mirald::maker
