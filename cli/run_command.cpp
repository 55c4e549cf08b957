#include <iostream>

#include "cli/commands.h"
#include "cli/missing_services.h"
#include "cli/printer_output.h"
#include "cli/run_args.h"
#include "cli/start_pc.h"
#include "cli/usage_error.h"
#include "terminal/runner.h"

namespace mirald::cli {

int run_command(std::span<const std::string> args) {
  constexpr const char* name = "mirald run";
  RunArgs run;
  if (const auto status = read_command_line(name, run_synopsis, run_help, run,
                                            [&] { return parse_run_args(args); }))
    return *status;
  const std::unique_ptr<Machine> pc = start_pc(name, run.copy, run.shared);
  if (!pc) return 2;
  PrinterOutput printer(run.shared.printer_file, run.shared.print_command, name);
  printer.take_from(pc->printer());
  TerminalOptions terminal;
  terminal.mouse = run.shared.mouse;
  terminal.bright_background = run.bright_background;
  terminal.mouse_motion = run.mouse_motion;
  terminal.colours = run.colours;
  const int status = run_in_terminal(*pc, terminal, [&] { printer.hand_on(pc->printer()); });
  // Said once the terminal is the shell's again.
  report_missing_services(std::cerr, name, pc->missing_services());
  if (printer.report_failures() && status == 0) return 1;
  return status;
}

}  // namespace mirald::cli
