/*
 * Checks file names against the plain DOS 8.3 rule and puts them in upper case for storage. The
 * rule itself lies in fault_in_dos_name; dos_name_fault turns its result into words that continue
 * a sentence about the name, and checked_dos_name puts those words into a MakeError or returns the
 * upper-case name. The test for program extensions is independent and reports no faults.
 */
#include "maker/dos_name.h"

#include <algorithm>
#include <array>

#include "maker/make_error.h"
#include "text/dos_names.h"
#include "text/visible_text.h"

namespace mirald::maker {

std::optional<std::string> dos_name_fault(std::string_view name) {
  const std::optional<DosNameFault> fault = fault_in_dos_name(name);
  if (!fault) return std::nullopt;
  const std::string part = fault->in_extension ? "extension" : "name part";
  switch (fault->kind) {
    using enum DosNameFault::Kind;
    case empty:
      return "it is empty";
    case directory:
      return "it holds a drive or directory";
    case too_long:
      return "it is longer than " + std::to_string(dos_base_size + 1 + dos_extension_size) +
             " characters";
    case empty_part:
      return "its " + part + " is empty";
    case long_part:
      return "its " + part + " has more than " +
             std::to_string(fault->in_extension ? dos_extension_size : dos_base_size) +
             " characters";
    case more_than_one_dot:
      return "it holds more than one dot";
    case bad_character: {
      const auto u = static_cast<unsigned char>(fault->character);
      // Only printable ASCII is quoted; a control or high byte alone would not be readable in the
      // message.
      if (u < 0x20 || u >= 0x7F) return "it holds a character that DOS does not allow in a name";
      return "it holds '" + std::string(1, fault->character) +
             "', which DOS does not allow in a name";
    }
    case device:
      // Cutting at the dot names the device itself: con.txt gives CON, and a name without a dot is
      // taken whole.
      return dos_upper(name.substr(0, name.find('.'))) + " is a DOS device";
  }
  return std::nullopt;
}

std::string checked_dos_name(std::string_view name, std::string_view what) {
  if (auto fault = dos_name_fault(name))
    throw MakeError(std::string(what) + " '" + visible_text(name) +
                    "' is not a DOS 8.3 file name: " + *fault);
  return dos_upper(name);
}

bool runs_as_program(std::string_view name) {
  static constexpr std::array<std::string_view, 3> programs = {".COM", ".EXE", ".BAT"};
  const std::string u = dos_upper(name);
  return std::ranges::any_of(programs, [&](std::string_view ext) { return u.ends_with(ext); });
}

}  // namespace mirald::maker
