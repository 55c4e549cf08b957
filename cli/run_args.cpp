#include "cli/run_args.h"

#include "cli/usage_error.h"

namespace mirald::cli {

const char* const run_usage =
    "usage: mirald [run] COPY.COM [--bright-background] [--mono] [--mouse|--no-mouse]\n"
    "                    [--drive LETTER] [--dir DIR] [--printer FILE]\n"
    "                    [--print-command \"CMD ARGS\"]\n";

RunArgs parse_run_args(std::span<const std::string> args) {
  RunArgs run;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (take_shared_option(args, i, run.shared)) continue;
    if (arg == "--help" || arg == "-h") {
      run.help = true;
    } else if (arg == "--bright-background") {
      run.bright_background = true;
    } else if (arg.starts_with("-") && arg != "-") {
      throw UsageError("unknown option '" + arg + "'");
    } else if (run.copy.empty()) {
      run.copy = arg;
    } else {
      throw UsageError("unexpected argument '" + arg + "'");
    }
  }
  if (run.copy.empty() && !run.help) throw UsageError("no copy named");
  return run;
}

}  // namespace mirald::cli
