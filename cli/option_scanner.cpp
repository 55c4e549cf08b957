/*
 * Turns a command's arguments into calls on its option table and a list of operands.
 * scan_options() walks the arguments once: match() finds the table entry and any attached value,
 * the entry's `takes` decides whether the next argument is used up, and its `take` then receives
 * the value. Nothing is kept between calls. names_an_option() uses the same matching without
 * running an action, and help_text() lays out the same table, so an option added there is both
 * parsed and explained.
 */
#include "cli/option_scanner.h"

#include <algorithm>
#include <optional>

#include "cli/usage_error.h"
#include "text/visible_text.h"

namespace mirald::cli {
namespace {

// "-" alone is an operand (a file so named), as is the empty word.
bool is_option(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

bool is_help(std::string_view arg) { return arg == "--help" || arg == "-h"; }

struct Match {
  // Points into the table that was searched, so the table must outlive the Match.
  const Option* option;
  std::string_view spelled;          // "--output" or "-o", as the option was written
  std::optional<std::string> value;  // after '=', or after a short option's letter
};

std::optional<Match> match(std::string_view arg, const OptionTable& table) {
  if (arg.starts_with("--")) {
    // Without '=' find() gives npos and substr() keeps the whole word. "--output=" still has a
    // value, an empty one, which is not the same as none.
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    for (const Option& o : table)
      if (o.name == name)
        return Match{&o, name,
                     equals == std::string_view::npos
                         ? std::nullopt
                         : std::optional<std::string>(arg.substr(equals + 1))};
    return std::nullopt;
  }
  const std::string_view name = arg.substr(0, 2);
  for (const Option& o : table) {
    if (o.short_name.empty() || o.short_name != name) continue;
    if (arg.size() == 2) return Match{&o, name, std::nullopt};
    // "-oFILE"; a short option that takes nothing has no letters after it.
    if (o.takes == Option::Takes::nothing) return std::nullopt;
    return Match{&o, name, std::string(arg.substr(2))};
  }
  return std::nullopt;
}

}  // namespace

CommandLine scan_options(std::span<const std::string> args, const OptionTable& table) {
  CommandLine line;
  std::vector<const Option*> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      line.operands.insert(line.operands.end(), args.begin() + static_cast<long>(i) + 1,
                           args.end());
      break;
    }
    if (!is_option(arg)) {
      line.operands.push_back(arg);
      continue;
    }
    if (is_help(arg)) {
      line.help = true;
      continue;
    }
    const std::optional<Match> found = match(arg, table);
    if (!found) throw UsageError("unknown option '" + visible_text(arg) + "'");
    const Option& option = *found->option;
    const std::string spelled = visible_text(found->spelled);
    std::string value;
    if (option.takes == Option::Takes::nothing) {
      if (found->value) throw UsageError("option '" + spelled + "' takes no value");
    } else if (found->value) {
      value = *found->value;
    } else if (option.takes != Option::Takes::attached_value) {
      if (i + 1 >= args.size()) throw UsageError("option '" + spelled + "' needs a value");
      // The next argument is taken whatever it looks like, so "-o --help" names a file --help; ++i
      // keeps the loop from reading it again.
      value = args[++i];
    }
    if (option.takes != Option::Takes::nothing && option.takes != Option::Takes::values) {
      // Entries are compared by address, so -o and --output count as the same option. Options that
      // take nothing may be repeated.
      if (std::ranges::find(given, &option) != given.end())
        throw UsageError("option '" + std::string(option.name) +
                         "' given more than once; it takes one value");
      given.push_back(&option);
    }
    option.take(value);
  }
  return line;
}

bool names_an_option(std::string_view arg, const OptionTable& table) {
  return arg == "--" || is_help(arg) || (is_option(arg) && match(arg, table).has_value());
}

std::string help_text(std::string_view synopsis, const OptionTable& table) {
  const auto left = [](const Option& o) {
    std::string shown = o.short_name.empty() ? "      " : "  " + std::string(o.short_name) + ", ";
    shown += o.name;
    if (o.takes == Option::Takes::attached_value)
      shown += "[=" + std::string(o.value_name) + "]";
    else if (o.takes != Option::Takes::nothing)
      shown += " " + std::string(o.value_name);
    return shown;
  };
  const Option help{"--help", "-h", Option::Takes::nothing, {}, "this help", {}};
  std::size_t width = left(help).size();
  for (const Option& o : table) width = std::max(width, left(o).size());
  std::string text(synopsis);
  text += "options:\n";
  const auto add = [&](const Option& o) {
    const std::string shown = left(o);
    // `width` is the longest left part, so the subtraction cannot go below zero and the gap is at
    // least two blanks.
    text += shown + std::string(width + 2 - shown.size(), ' ') + std::string(o.help) + '\n';
  };
  for (const Option& o : table) add(o);
  add(help);
  return text;
}

std::string CommandLine::single_operand(const std::string& missing) const {
  // A second operand is refused even with --help; only a missing one is forgiven then.
  if (operands.size() > 1)
    throw UsageError("unexpected argument '" + visible_text(operands[1]) + "'");
  if (!operands.empty()) return operands[0];
  if (!help) throw UsageError(missing);
  return {};
}

}  // namespace mirald::cli
