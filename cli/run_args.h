// The command line of `mirald run` (and of `mirald COPY.COM`).
#pragma once

#include <optional>
#include <span>
#include <string>

#include "cli/shared_options.h"
#include "terminal/rendition.h"

namespace mirald::cli {

struct RunArgs {
  bool help = false;
  std::string copy;
  SharedOptions shared;
  bool bright_background = false;
  bool mouse_motion = false;
  std::optional<terminal::ColourDepth> colours;  // nothing: as the terminal says
};

extern const char* const run_synopsis;

// The options of run, which fill `run`; it must outlive the scan.
OptionTable run_options(RunArgs& run);
std::string run_help();

// Throws UsageError for a bad command line.
RunArgs parse_run_args(std::span<const std::string> args);

}  // namespace mirald::cli
