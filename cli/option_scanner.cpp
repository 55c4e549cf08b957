#include "cli/option_scanner.h"

#include <algorithm>

#include "cli/usage_error.h"
#include "machine/visible_text.h"

namespace mirald::cli {
namespace {

// "-" alone is an operand (a file so named), as is the empty word.
bool is_option(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

}  // namespace

CommandLine scan_options(std::span<const std::string> args, const OptionTable& table) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!is_option(arg)) {
      line.operands.push_back(arg);
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      line.help = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const auto option = std::find_if(table.begin(), table.end(), [&](const Option& o) {
      return o.name == name || (!o.short_name.empty() && o.short_name == name);
    });
    if (option == table.end()) throw UsageError("unknown option '" + visible_text(arg) + "'");
    std::string value;
    if (option->takes == Option::Takes::nothing) {
      if (equals != std::string::npos)
        throw UsageError("option '" + visible_text(name) + "' takes no value");
    } else if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (option->takes == Option::Takes::value) {
      if (i + 1 >= args.size())
        throw UsageError("option '" + visible_text(name) + "' needs a value");
      value = args[++i];
    }
    option->take(value);
  }
  return line;
}

std::string CommandLine::single_operand(const std::string& missing) const {
  if (operands.size() > 1)
    throw UsageError("unexpected argument '" + visible_text(operands[1]) + "'");
  if (!operands.empty()) return operands[0];
  if (!help) throw UsageError(missing);
  return {};
}

}  // namespace mirald::cli
