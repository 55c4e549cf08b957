#include "cli/run_args.h"

#include "cli/usage_error.h"
#include "terminal/colour_depth.h"

namespace mirald::cli {

const char* const run_usage =
    "usage: mirald [run] COPY.COM [--bright-background] [--mono] [--mouse|--no-mouse]\n"
    "                    [--mouse-motion] [--colours auto|none|16|256|truecolor]\n"
    "                    [--drive LETTER] [--dir DIR] [--read-only] [--disk-space SIZE]\n"
    "                    [--printer FILE] [--print-command \"CMD ARGS\"]\n";

RunArgs parse_run_args(std::span<const std::string> args) {
  RunArgs run;
  OptionTable table = {
      {"--bright-background",
       {},
       Option::Takes::nothing,
       [&](const std::string&) { run.bright_background = true; }},
      {"--mouse-motion",
       {},
       Option::Takes::nothing,
       [&](const std::string&) { run.mouse_motion = true; }},
      {"--colours",
       {},
       Option::Takes::value,
       [&](const std::string& value) {
         const auto depth = terminal::colour_depth_named(value);
         if (!depth)
           throw UsageError("unknown colour depth '" + value +
                            "' (auto, none, 16, 256 or truecolor)");
         run.colours = *depth;
       }},
  };
  add_shared_options(table, run.shared);
  const CommandLine line = scan_options(args, table);
  run.help = line.help;
  run.copy = line.single_operand("no copy named");
  return run;
}

}  // namespace mirald::cli
