// Builds the emulated PC that runs a copy, as the shared options set it up.
#pragma once

#include <memory>
#include <string>

#include "cli/shared_options.h"
#include "machine/machine.h"

namespace mirald::cli {

// The engine runs in a child process. Throws CopyFileError when the file
// is missing or is not a copy, or when no child can start.
std::unique_ptr<Machine> start_pc(const std::string& copy, const SharedOptions& options);

}  // namespace mirald::cli
