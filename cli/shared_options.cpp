#include "cli/shared_options.h"

#include <cctype>
#include <system_error>

#include "cli/split_blanks.h"
#include "cli/usage_error.h"

namespace mirald::cli {

bool SharedOptions::printer_selected() const {
  return printer_file.has_value() || !print_command.empty();
}

PcOptions SharedOptions::pc_options() const {
  PcOptions pc;
  pc.mono = mono;
  pc.mouse = mouse;
  pc.drive = drive;
  pc.dir = dir;
  return pc;
}

bool is_option(const std::string& arg, std::string_view name) {
  return arg == name ||
         (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=');
}

std::string option_value(std::span<const std::string> args, std::size_t& i, std::string_view name) {
  const std::string& arg = args[i];
  if (arg.size() > name.size()) return arg.substr(name.size() + 1);
  if (i + 1 >= args.size()) throw UsageError("option '" + std::string(name) + "' needs a value");
  return args[++i];
}

namespace {

char drive_letter(const std::string& value) {
  if (value.size() != 1 || !std::isalpha(static_cast<unsigned char>(value[0])))
    throw UsageError("--drive needs one letter from A to Z, not '" + value + "'");
  return static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
}

std::filesystem::path existing_dir(const std::string& value) {
  std::error_code error;
  if (!std::filesystem::is_directory(value, error))
    throw UsageError("--dir: '" + value + "' is not a directory");
  return value;
}

}  // namespace

bool take_shared_option(std::span<const std::string> args, std::size_t& i, SharedOptions& options) {
  const std::string& arg = args[i];
  if (arg == "--mono") {
    options.mono = true;
  } else if (arg == "--mouse") {
    options.mouse = true;
  } else if (arg == "--no-mouse") {
    options.mouse = false;
  } else if (is_option(arg, "--drive")) {
    options.drive = drive_letter(option_value(args, i, "--drive"));
  } else if (is_option(arg, "--dir")) {
    options.dir = existing_dir(option_value(args, i, "--dir"));
  } else if (is_option(arg, "--printer")) {
    std::string file = option_value(args, i, "--printer");
    if (file.empty()) throw UsageError("--printer needs a file name");
    options.printer_file = file;
  } else if (is_option(arg, "--print-command")) {
    options.print_command = split_blanks(option_value(args, i, "--print-command"));
    if (options.print_command.empty()) throw UsageError("--print-command needs a command");
  } else {
    return false;
  }
  return true;
}

}  // namespace mirald::cli
