// Builds the emulated PC that runs a copy, as the shared options set it up.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "cli/shared_options.h"
#include "machine/pc_child.h"

namespace mirald::cli {

// The engine runs in a child process. When the file is missing or is not a
// copy, or when no child can start, says why on standard error after the
// command's `name` and gives nullptr. A confinement layer that the kernel
// lacks is named there too, and with --require-sandbox gives nullptr.
// `stop_at_idle`: PcOptions::stop_at_idle.
std::unique_ptr<PcChild> start_pc(std::string_view name, const std::string& copy,
                                  const SharedOptions& options, bool stop_at_idle = false);

}  // namespace mirald::cli
