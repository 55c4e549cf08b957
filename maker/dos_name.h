// DOS 8.3 file names as a path field of the settings block holds them, and
// the maker's warnings about them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirald::maker {

// Why `name` cannot stand in a path field, in words for the user, or
// nothing when it can: the emulated DOS's rule for a plain 8.3 name.
std::optional<std::string> dos_name_fault(std::string_view name);

// `name` in upper case, as a path field stores it. Throws MakeError, naming
// the name as `what` (e.g. "text name"), when dos_name_fault finds a fault.
std::string checked_dos_name(std::string_view name, std::string_view what);

// Whether DOS would take a file of this name for a program (.COM, .EXE, .BAT).
bool runs_as_program(std::string_view name);

}  // namespace mirald::maker
