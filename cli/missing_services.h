// Tells the user which BIOS, DOS and mouse functions a copy called that the
// emulated PC does not provide: the likely reason why it misbehaved.
#pragma once

#include <ostream>
#include <string_view>
#include <vector>

#include "machine/service_names.h"

namespace mirald::cli {

// One line for each function, by number and name, each begun with
// `command` ("mirald shot"); nothing when the list is empty.
void report_missing_services(std::ostream& out, std::string_view command,
                             const std::vector<ServiceFunction>& missing);

}  // namespace mirald::cli
