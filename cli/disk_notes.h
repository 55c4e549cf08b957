// Tells the user what a copy's run did to the directory beyond its own two
// files: the names it was refused, and the files kept aside before its text
// file replaced them.
#pragma once

#include <filesystem>
#include <ostream>
#include <string_view>

#include "machine/dos/file_rule.h"

namespace mirald::cli {

// One line for each refused name and each file kept aside in `dir`, each
// begun with `command` ("mirald shot"); nothing when there is none.
void report_disk_notes(std::ostream& out, std::string_view command, const DiskNotes& notes,
                       const std::filesystem::path& dir);

}  // namespace mirald::cli
