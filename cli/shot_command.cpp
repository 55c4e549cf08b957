#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <span>
#include <string_view>

#include "cli/commands.h"
#include "cli/copy_file.h"
#include "cli/disk_notes.h"
#include "cli/missing_services.h"
#include "cli/printer_output.h"
#include "cli/scratch_dir.h"
#include "cli/screen_formats.h"
#include "cli/shot.h"
#include "cli/shot_args.h"
#include "cli/snapshot.h"
#include "cli/standard_output.h"
#include "cli/start_pc.h"
#include "cli/usage_error.h"
#include "machine/bios_keys.h"
#include "text/visible_text.h"

namespace mirald::cli {
namespace {

constexpr const char* name = "mirald shot";

// 0, or 2 after saying why the screen could not be written.
int write_screen(const std::string& screen, const ShotArgs& shot) {
  if (!shot.output) return print_for(name, screen);
  const std::string path = shot.output->string();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  int error = fd < 0 ? errno : 0;
  for (std::string_view left = screen; error == 0 && !left.empty();) {
    const ssize_t n = ::write(fd, left.data(), left.size());
    if (n < 0 && errno != EINTR) error = errno;
    if (n > 0) left.remove_prefix(static_cast<std::size_t>(n));
  }
  if (fd >= 0 && ::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) return 0;
  std::cerr << name << ": cannot write " << visible_text(path) << ": " << std::strerror(error)
            << '\n';
  return 2;
}

}  // namespace

int shot_command(std::span<const std::string> args) {
  ShotArgs shot;
  try {
    if (const auto status = read_command_line(name, shot_synopsis, shot_help, shot,
                                              [&] { return parse_shot_args(args); }))
      return *status;
  } catch (const ScriptError& error) {
    std::cerr << name << ": " << error.what() << '\n';
    return 2;
  }
  // Without --dir the copy runs beside nothing of the user's: in a scratch
  // directory of its own that holds a copy of it and goes afterwards.
  std::optional<ScratchDir> scratch;
  if (!shot.shared.dir) {
    try {
      scratch.emplace(shot.copy, load_copy(shot.copy));
    } catch (const std::runtime_error& error) {
      std::cerr << name << ": " << error.what() << '\n';
      return 2;
    }
  }
  const std::string copy = scratch ? scratch->copy().string() : shot.copy;
  const std::unique_ptr<PcChild> pc = start_pc(name, copy, shot.shared);
  if (!pc) return 2;
  PrinterOutput printer(shot.shared.printer_file, shot.shared.print_command, name);
  printer.take_from(pc->printer());
  ShotResult result =
      run_script(*pc, shot.script, shot.budget, [&] { printer.hand_on(pc->printer()); });
  // No run more: what is left to say is in this process, and the command
  // need not wait for the engine's child to be taken apart.
  pc->let_go();
  const bool printer_failed = printer.report_failures();
  constexpr Key f4{0, extended_key("F4").plain};
  const auto pressed = std::span(shot.script).first(result.tokens_used);
  if (!shot.shared.printer_selected() && std::ranges::find(pressed, Token{f4}) != pressed.end())
    std::cerr << name << ": " << SharedOptions::no_printer_hint << '\n';
  report_missing_services(std::cerr, name, pc->missing_services());
  DiskNotes notes = pc->disk_notes();
  if (scratch) notes.backups.clear();  // nothing of the user's was replaced
  report_disk_notes(std::cerr, name, notes, shot.shared.pc_options(copy).dir);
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
