/*
 * Turns the arguments of the run command into a RunArgs. One option table serves both the scan,
 * where its callbacks fill the RunArgs, and the help text, where they are not needed.
 */
#include "cli/run_args.h"

#include "cli/usage_error.h"
#include "terminal/colour_depth.h"

namespace mirald::cli {

const char* const run_synopsis =
    "usage: mirald [run] COPY.COM [options]\n"
    "shows the copy in the terminal and gives it the keys and the mouse;\n"
    "Ctrl-\\ leaves at once.\n";

// The callbacks hold `run` by reference; the options shared with other commands go into
// run.shared.
OptionTable run_options(RunArgs& run) {
  using enum Option::Takes;
  using Value = const std::string&;
  OptionTable table = {
      {"--bright-background",
       {},
       nothing,
       {},
       "attribute bit 7 as a bright background",
       [&](Value) { run.bright_background = true; }},
      {"--mouse-motion",
       {},
       nothing,
       {},
       "report motion with no button held too",
       [&](Value) { run.mouse_motion = true; }},
      {"--colours",
       {},
       value,
       "DEPTH",
       "auto, none, 16, 256 or truecolor",
       [&](Value value) {
         const auto depth = terminal::colour_depth_named(value);
         // The throw comes before the assignment, so an unknown name leaves run.colours unset.
         if (!depth)
           throw UsageError("unknown colour depth '" + value +
                            "' (auto, none, 16, 256 or truecolor)");
         run.colours = *depth;
       }},
  };
  add_shared_options(table, run.shared);
  return table;
}

std::string run_help() {
  RunArgs unused;
  return help_text(run_synopsis, run_options(unused));
}

RunArgs parse_run_args(std::span<const std::string> args) {
  RunArgs run;
  // The table is a temporary that ends with this statement, so no callback still refers to `run`
  // when it is returned.
  const CommandLine line = scan_options(args, run_options(run));
  run.help = line.help;
  run.copy = line.single_operand("no copy named");
  return run;
}

}  // namespace mirald::cli
