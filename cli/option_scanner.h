// The one reading of a subcommand's command line. Each subcommand lists its
// options in a table; the scanner takes them in any order among the
// operands, a value as the next argument or after '=', and knows --help.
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
  // attached_value: a value only after '=' ("--expand-tabs=4"), or none.
  enum class Takes { nothing, value, attached_value } takes;
  // Gets the value (empty when none is given); throws UsageError for a bad one.
  std::function<void(const std::string& value)> take;
};

using OptionTable = std::vector<Option>;

struct CommandLine {
  bool help = false;  // --help or -h, anywhere
  std::vector<std::string> operands;

  // The one operand of a command that takes one, empty when none is given
  // but help is asked for. Throws UsageError `missing` when there is none,
  // "unexpected argument" for a second.
  std::string single_operand(const std::string& missing) const;
};

// Throws UsageError for an unknown option, a missing value, a value given
// to an option that takes none, and whatever an option's `take` throws.
CommandLine scan_options(std::span<const std::string> args, const OptionTable& table);

}  // namespace mirald::cli
