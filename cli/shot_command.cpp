#include <fstream>
#include <iostream>

#include "cli/commands.h"
#include "cli/missing_services.h"
#include "cli/printer_output.h"
#include "cli/screen_formats.h"
#include "cli/shot.h"
#include "cli/shot_args.h"
#include "cli/snapshot.h"
#include "cli/start_pc.h"
#include "cli/usage_error.h"

namespace mirald::cli {
namespace {

constexpr const char* name = "mirald shot";

int write_screen(const std::string& screen, const ShotArgs& shot) {
  if (!shot.output) {
    std::cout << screen << std::flush;
    if (std::cout) return 0;
    std::cerr << name << ": cannot write the screen\n";
    return 1;
  }
  std::ofstream out(*shot.output, std::ios::binary | std::ios::trunc);
  out << screen;
  out.close();
  if (out) return 0;
  std::cerr << name << ": cannot write " << shot.output->string() << '\n';
  return 1;
}

}  // namespace

int shot_command(std::span<const std::string> args) {
  ShotArgs shot;
  try {
    if (const auto status =
            read_command_line(name, shot_usage, shot, [&] { return parse_shot_args(args); }))
      return *status;
  } catch (const ScriptError& error) {
    std::cerr << name << ": " << error.what() << '\n';
    return 2;
  }
  const std::unique_ptr<Machine> pc = start_pc(name, shot.copy, shot.shared);
  if (!pc) return 2;
  PrinterOutput printer(shot.shared.printer_file, shot.shared.print_command, name);
  printer.take_from(pc->printer());
  ShotResult result =
      run_script(*pc, shot.script, shot.budget, [&] { printer.hand_on(pc->printer()); });
  const bool printer_failed = printer.report_failures();
  report_missing_services(std::cerr, name, pc->missing_services());
  if (result.outcome == ShotResult::Outcome::over_budget ||
      result.outcome == ShotResult::Outcome::crashed) {
    std::cerr << name << ": " << shot.copy << ": " << result.message << '\n';
    return 2;
  }
  const int status =
      write_screen(format_screen(take_snapshot(*pc), shot.format, shot.bright_background), shot);
  return status == 0 && printer_failed ? 1 : status;
}

}  // namespace mirald::cli
