// The options that `shot` and `run` share: how the emulated PC is set up
// and where the printer's output goes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "machine/pc.h"

namespace mirald::cli {

struct SharedOptions {
  bool mono = false;
  bool mouse = true;
  char drive = 'C';
  std::filesystem::path dir = ".";
  std::optional<std::filesystem::path> printer_file;
  std::vector<std::string> print_command;  // program and arguments, no shell

  // Without a place for its output the printer is not selected.
  bool printer_selected() const;
  PcOptions pc_options() const;
};

// The value of the option at args[i], given as "--name VALUE" or
// "--name=VALUE"; `i` is left on the last argument used. Throws UsageError
// when the value is missing.
std::string option_value(std::span<const std::string> args, std::size_t& i, std::string_view name);

// True when args[i] names `name`, alone or as "name=VALUE".
bool is_option(const std::string& arg, std::string_view name);

// Takes args[i] into `options` when it is a shared option (advancing `i`
// past a separate value) and returns true; returns false for any other
// argument. Throws UsageError for a bad value.
bool take_shared_option(std::span<const std::string> args, std::size_t& i, SharedOptions& options);

}  // namespace mirald::cli
