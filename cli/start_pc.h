// Builds the emulated PC that runs a copy, as the shared options set it up.
#pragma once

#include <memory>
#include <string>

#include "cli/shared_options.h"
#include "machine/pc.h"

namespace mirald::cli {

// Throws CopyFileError when the file is missing or is not a copy.
std::unique_ptr<Pc> start_pc(const std::string& copy, const SharedOptions& options);

}  // namespace mirald::cli
