#include <iostream>

#include "cli/colour_saving.h"
#include "cli/commands.h"
#include "cli/copy_file.h"
#include "cli/disk_notes.h"
#include "cli/missing_services.h"
#include "cli/printer_output.h"
#include "cli/run_args.h"
#include "cli/start_pc.h"
#include "cli/usage_error.h"
#include "machine/bios_keys.h"
#include "maker/copy_reader.h"
#include "terminal/runner.h"

namespace mirald::cli {
namespace {

constexpr const char* name = "mirald run";

// The name the copy keeps for itself, into which F3 saves; nothing when it
// cannot be read again.
std::optional<std::string> program_name(const std::string& copy) {
  try {
    return maker::read_copy(load_copy(copy)).program_path.name;
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

// What the user pressed that did nothing for a reason the screen does not show.
struct Pressed {
  bool f3 = false;
  bool f4 = false;
  void key(const Key& key) {
    constexpr std::uint8_t f3_scan = extended_key("F3").plain;
    constexpr std::uint8_t f4_scan = extended_key("F4").plain;
    if (key.ch != 0) return;
    f3 = f3 || key.scan == f3_scan;
    f4 = f4 || key.scan == f4_scan;
  }
};

void explain(const Pressed& pressed, const RunArgs& run, const std::optional<std::string>& kept) {
  if (pressed.f3 && !run.shared.read_only && kept)
    if (const auto elsewhere =
            colours_saved_elsewhere(run.copy, run.shared.pc_options(run.copy).dir, *kept))
      std::cerr << name << ": F3 saved nothing: " << *elsewhere << '\n';
  if (pressed.f4 && !run.shared.printer_selected())
    std::cerr << name << ": " << SharedOptions::no_printer_hint << '\n';
}

}  // namespace

int run_command(std::span<const std::string> args) {
  RunArgs run;
  if (const auto status = read_command_line(name, run_synopsis, run_help, run,
                                            [&] { return parse_run_args(args); }))
    return *status;
  // The screen after a key is shown before the copy's repaint that follows.
  const std::unique_ptr<Machine> pc = start_pc(name, run.copy, run.shared, true);
  if (!pc) return 2;
  const std::optional<std::string> kept = program_name(run.copy);
  PrinterOutput printer(run.shared.printer_file, run.shared.print_command, name);
  printer.take_from(pc->printer());
  Pressed pressed;
  TerminalOptions terminal;
  terminal.mouse = run.shared.mouse;
  terminal.bright_background = run.bright_background;
  terminal.mouse_motion = run.mouse_motion;
  terminal.colours = run.colours;
  terminal.command = name;
  terminal.on_key = [&](const Key& key) { pressed.key(key); };
  const int status = run_in_terminal(*pc, terminal, [&] { printer.hand_on(pc->printer()); });
  // Said once the terminal is the shell's again.
  report_missing_services(std::cerr, name, pc->missing_services());
  explain(pressed, run, kept);
  report_disk_notes(std::cerr, name, pc->disk_notes(), run.shared.pc_options(run.copy).dir);
  if (printer.report_failures() && status == 0) return 1;
  return status;
}

}  // namespace mirald::cli
