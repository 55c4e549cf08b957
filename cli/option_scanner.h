// The one reading of a subcommand's command line. Each subcommand lists its
// options in a table; the scanner takes them in any order among the
// operands, a value as the next argument, after '=' or, for a short
// option, right after it ("-oFILE"); "--" ends the options; it knows
// --help. The same table gives the lines of the command's --help.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirald::cli {

struct Option {
  std::string_view name;        // "--output"
  std::string_view short_name;  // "-o", or empty
  // value: once at most; values: as often as wanted, each taken in turn;
  // attached_value: a value only after '=' ("--expand-tabs=4"), or none.
  enum class Takes { nothing, value, values, attached_value } takes;
  std::string_view value_name;  // "FILE" in the help line; empty for nothing
  std::string_view help;        // what the option does, for the help line
  // Gets the value (empty when none is given); throws UsageError for a bad one.
  std::function<void(const std::string& value)> take;
};

using OptionTable = std::vector<Option>;

struct CommandLine {
  bool help = false;  // --help or -h, anywhere before "--"
  std::vector<std::string> operands;

  // The one operand of a command that takes one, empty when none is given
  // but help is asked for. Throws UsageError `missing` when there is none,
  // "unexpected argument" for a second.
  std::string single_operand(const std::string& missing) const;
};

// Throws UsageError for an unknown option, a missing value, a value given
// to an option that takes none, an option of one value given twice, and
// whatever an option's `take` throws.
CommandLine scan_options(std::span<const std::string> args, const OptionTable& table);

// Whether `arg` is an option of `table` (or --help, -h or "--"), its value
// aside.
bool names_an_option(std::string_view arg, const OptionTable& table);

// The --help of a command: `synopsis` (its usage lines), then one line for
// each option of `table` and for --help.
std::string help_text(std::string_view synopsis, const OptionTable& table);

}  // namespace mirald::cli
