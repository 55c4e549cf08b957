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

void add_shared_options(OptionTable& table, SharedOptions& options) {
  using enum Option::Takes;
  using Value = const std::string&;
  table.insert(table.end(),
               {
                   {"--mono", {}, nothing, [&options](Value) { options.mono = true; }},
                   {"--mouse", {}, nothing, [&options](Value) { options.mouse = true; }},
                   {"--no-mouse", {}, nothing, [&options](Value) { options.mouse = false; }},
                   {"--drive", {}, value, [&options](Value v) { options.drive = drive_letter(v); }},
                   {"--dir", {}, value, [&options](Value v) { options.dir = existing_dir(v); }},
                   {"--printer",
                    {},
                    value,
                    [&options](Value file) {
                      if (file.empty()) throw UsageError("--printer needs a file name");
                      options.printer_file = file;
                    }},
                   {"--print-command",
                    {},
                    value,
                    [&options](Value command) {
                      options.print_command = split_blanks(command);
                      if (options.print_command.empty())
                        throw UsageError("--print-command needs a command");
                    }},
               });
}

}  // namespace mirald::cli
