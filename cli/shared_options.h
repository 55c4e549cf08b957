// The options that `shot` and `run` share: how the emulated PC is set up
// and where the printer's output goes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/option_scanner.h"
#include "machine/pc.h"

namespace mirald::cli {

struct SharedOptions {
  bool mono = false;
  bool mouse = true;
  char drive = 'C';
  std::optional<std::filesystem::path> dir;  // by default the copy's own
  bool read_only = false;
  bool require_sandbox = false;  // every confinement layer, or no run
  std::uintmax_t disk_space = default_disk_space;
  std::optional<std::filesystem::path> printer_file;
  std::vector<std::string> print_command;  // program and arguments, no shell

  // Without a place for its output the printer is not selected.
  bool printer_selected() const;
  // Said after a run in which F4 found the printer not selected.
  static constexpr const char* no_printer_hint =
      "F4 found no printer ready: --printer FILE or --print-command \"CMD ARGS\" gives it one";
  // The copy's own directory is its current directory unless --dir says
  // otherwise, as if the user had changed to it and typed its name.
  PcOptions pc_options(const std::filesystem::path& copy) const;
};

// Adds the shared options to a subcommand's table; they fill `options`,
// which must outlive the scan.
void add_shared_options(OptionTable& table, SharedOptions& options);

}  // namespace mirald::cli
