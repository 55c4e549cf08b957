// DOS 8.3 file names as a path field of the settings block holds them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirald::maker {

// Why `name` cannot stand in a path field, or nothing when it can: 1 to 8
// name characters, optionally a dot and 1 to 3 extension characters, from
// the set DOS allows, and not a device name.
std::optional<std::string> dos_name_fault(std::string_view name);

// `name` in upper case, as a path field stores it. Throws MakeError, naming
// the name as `what` (e.g. "text name"), when dos_name_fault finds a fault.
std::string checked_dos_name(std::string_view name, std::string_view what);

// Whether DOS would take a file of this name for a program (.COM, .EXE, .BAT).
bool runs_as_program(std::string_view name);

}  // namespace mirald::maker
