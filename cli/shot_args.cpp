#include "cli/shot_args.h"

#include <charconv>

#include "cli/usage_error.h"

namespace mirald::cli {

const char* const shot_usage =
    "usage: mirald shot COPY.COM [--keys \"K1 K2 ...\"] [--format text|json|ansi|html]\n"
    "                   [-o FILE] [--budget N] [--bright-background] [--mono]\n"
    "                   [--mouse|--no-mouse] [--drive LETTER] [--dir DIR]\n"
    "                   [--printer FILE] [--print-command \"CMD ARGS\"]\n";

namespace {

std::uint64_t positive_number(const std::string& value, std::string_view option) {
  std::uint64_t n = 0;
  const char* end = value.data() + value.size();
  auto [ptr, ec] = std::from_chars(value.data(), end, n);
  if (value.empty() || ec != std::errc() || ptr != end || n == 0)
    throw UsageError(std::string(option) + " needs a positive whole number, not '" + value + "'");
  return n;
}

}  // namespace

ShotArgs parse_shot_args(std::span<const std::string> args) {
  ShotArgs shot;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (take_shared_option(args, i, shot.shared)) continue;
    if (arg == "--help" || arg == "-h") {
      shot.help = true;
    } else if (is_option(arg, "--keys")) {
      for (Token& token : parse_script(option_value(args, i, "--keys")))
        shot.script.push_back(token);
    } else if (is_option(arg, "--format")) {
      std::string name = option_value(args, i, "--format");
      auto format = format_named(name);
      if (!format) throw UsageError("unknown format '" + name + "' (text, json, ansi or html)");
      shot.format = *format;
    } else if (is_option(arg, "-o") || is_option(arg, "--output")) {
      std::string file = option_value(args, i, arg.starts_with("-o") ? "-o" : "--output");
      if (file.empty()) throw UsageError("-o needs a file name");
      shot.output = file;
    } else if (is_option(arg, "--budget")) {
      shot.budget = positive_number(option_value(args, i, "--budget"), "--budget");
    } else if (arg == "--bright-background") {
      shot.bright_background = true;
    } else if (arg.starts_with("-") && arg != "-") {
      throw UsageError("unknown option '" + arg + "'");
    } else if (shot.copy.empty()) {
      shot.copy = arg;
    } else {
      throw UsageError("unexpected argument '" + arg + "'");
    }
  }
  if (shot.copy.empty() && !shot.help) throw UsageError("no copy named");
  return shot;
}

}  // namespace mirald::cli
