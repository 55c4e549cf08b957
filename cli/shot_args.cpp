#include "cli/shot_args.h"

#include <charconv>

#include "cli/usage_error.h"

namespace mirald::cli {

const char* const shot_usage =
    "usage: mirald shot COPY.COM [--keys \"K1 K2 ...\"] [--format text|json|ansi|html]\n"
    "                   [-o FILE] [--budget N] [--bright-background] [--mono]\n"
    "                   [--mouse|--no-mouse] [--drive LETTER] [--dir DIR] [--read-only]\n"
    "                   [--disk-space SIZE] [--printer FILE]\n"
    "                   [--print-command \"CMD ARGS\"]\n";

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
  using enum Option::Takes;
  using Value = const std::string&;
  ShotArgs shot;
  OptionTable table = {
      {"--keys",
       {},
       value,
       [&](Value keys) {
         for (Token& token : parse_script(keys)) shot.script.push_back(token);
       }},
      {"--format",
       {},
       value,
       [&](Value name) {
         const auto format = format_named(name);
         if (!format) throw UsageError("unknown format '" + name + "' (text, json, ansi or html)");
         shot.format = *format;
       }},
      {"--output", "-o", value,
       [&](Value file) {
         if (file.empty()) throw UsageError("-o needs a file name");
         shot.output = file;
       }},
      {"--budget", {}, value, [&](Value n) { shot.budget = positive_number(n, "--budget"); }},
      {"--bright-background", {}, nothing, [&](Value) { shot.bright_background = true; }},
  };
  add_shared_options(table, shot.shared);
  const CommandLine line = scan_options(args, table);
  shot.help = line.help;
  shot.copy = line.single_operand("no copy named");
  return shot;
}

}  // namespace mirald::cli
