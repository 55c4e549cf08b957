/*
 * Prints one line for each call in the list, with its numbers in hex and its name where
 * service_name() gives one.
 */
#include "cli/missing_services.h"

#include <cstdio>

#include "machine/pc.h"

namespace mirald::cli {

void report_missing_services(std::ostream& out, std::string_view command,
                             const std::vector<ServiceFunction>& missing) {
  for (const ServiceFunction& call : missing) {
    // The mouse driver takes its function in AX, the others in AH.
    char number[48];
    // A function above 0xFF gets four digits, others two: 0x21 and 0x4B give "INT 21h function
    // 4Bh".
    std::snprintf(number, sizeof number,
                  call.function > 0xFF ? "INT %02Xh function %04Xh" : "INT %02Xh function %02Xh",
                  call.interrupt, call.function);
    out << command << ": the copy called " << number;
    const std::string_view name = service_name(call);
    if (!name.empty()) out << " (" << name << ')';
    out << ", which the emulated PC does not provide\n";
  }
  // A list at the cap may have been cut short, hence the "perhaps".
  if (missing.size() >= max_missing_services)
    out << command << ": and perhaps other functions that the emulated PC does not provide\n";
}

}  // namespace mirald::cli
