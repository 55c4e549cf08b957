/*
 * Parses the command line of `mirald shot`. parse_shot_args starts from default values, and
 * shot_options builds a table whose callbacks write into them while scan_options runs; the help
 * flag and the copy's name are taken from the scan's result afterwards. shot_help uses the same
 * table, so an option added there shows up in the help as well.
 */
#include "cli/shot_args.h"

#include <charconv>

#include "cli/usage_error.h"

namespace mirald::cli {

const char* const shot_synopsis =
    "usage: mirald shot COPY.COM [--keys \"K1 K2 ...\"] [options]\n"
    "runs the copy headless, giving it a token of the script at each wait,\n"
    "and writes its screen.\n";

namespace {

std::uint64_t positive_number(const std::string& value, std::string_view option) {
  std::uint64_t n = 0;
  const char* end = value.data() + value.size();
  auto [ptr, ec] = std::from_chars(value.data(), end, n);
  // The whole value has to be digits: "-5" fails because from_chars takes no sign for an unsigned
  // type, "10x" leaves a rest, and a number beyond 64 bits sets `ec`. Zero is refused too.
  if (value.empty() || ec != std::errc() || ptr != end || n == 0)
    throw UsageError(std::string(option) + " needs a positive whole number, not '" + value + "'");
  return n;
}

}  // namespace

OptionTable shot_options(ShotArgs& shot) {
  using enum Option::Takes;
  using Value = const std::string&;
  OptionTable table = {
      {"--keys",
       {},
       values,
       "\"K1 K2 ...\"",
       "the input script; may be repeated",
       [&](Value keys) {
         // Tokens are appended, so --keys "a b" and then --keys "c" make one script of three. A
         // bad word throws before any token of its own --keys is added.
         for (Token& token : parse_script(keys)) shot.script.push_back(token);
       }},
      {"--format",
       {},
       value,
       "FORMAT",
       "text, json, ansi or html",
       [&](Value name) {
         const auto format = format_named(name);
         if (!format) throw UsageError("unknown format '" + name + "' (text, json, ansi or html)");
         shot.format = *format;
       }},
      {"--output", "-o", value, "FILE", "write the screen to FILE",
       [&](Value file) {
         if (file.empty()) throw UsageError("-o needs a file name");
         shot.output = file;
       }},
      {"--budget",
       {},
       value,
       "N",
       "most blocks run between two waits",
       [&](Value n) { shot.budget = positive_number(n, "--budget"); }},
      {"--bright-background",
       {},
       nothing,
       {},
       "attribute bit 7 as a bright background",
       [&](Value) { shot.bright_background = true; }},
  };
  // These callbacks refer to shot.shared, so `shot` must stay where it is until the scan is over.
  add_shared_options(table, shot.shared);
  return table;
}

std::string shot_help() {
  // The table's callbacks need an object to refer to, even though the help text is all that is
  // wanted.
  ShotArgs unused;
  return help_text(shot_synopsis, shot_options(unused));
}

ShotArgs parse_shot_args(std::span<const std::string> args) {
  ShotArgs shot;
  const CommandLine line = scan_options(args, shot_options(shot));
  shot.help = line.help;
  shot.copy = line.single_operand("no copy named");
  return shot;
}

}  // namespace mirald::cli
