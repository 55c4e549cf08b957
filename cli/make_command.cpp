// `mirald make TEXT -o OUT.COM [options]`: joins the program with a text.
#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "cli/option_scanner.h"
#include "cli/usage_error.h"
#include "machine/visible_text.h"
#include "maker/colour_parsing.h"
#include "maker/copy_maker.h"
#include "maker/make_error.h"
#include "maker/whole_file_reader.h"
#include "maker/whole_file_writer.h"

namespace mirald::cli {
namespace {

constexpr std::string_view usage =
    "usage: mirald make TEXT -o OUT.COM [--text-name NAME] [--text-colours FG,BG]\n"
    "                   [--bar-colours FG,BG] [--settings HEX12] [--no-mouse] [--cp437]\n"
    "                   [--keep-line-ends] [--page-length N]\n";

// The largest bar background that the bar colour command steps through.
constexpr std::uint8_t max_bar_bg = 7;
constexpr std::uint8_t max_text_bg = 15;

struct Request {
  bool help = false;
  std::string text;
  std::string output;
  std::optional<std::string> text_name;
  maker::CopyOptions options;
};

std::uint8_t parse_page_length(const std::string& text) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > 255)
    throw UsageError("page length '" + visible_text(text) + "' is not a number from 0 to 255");
  return static_cast<std::uint8_t>(value);
}

Request parse(std::span<const std::string> args) {
  using enum Option::Takes;
  using Value = const std::string&;
  Request r;
  maker::CopyOptions& o = r.options;
  const OptionTable table = {
      {"--output", "-o", value, [&](Value file) { r.output = file; }},
      {"--text-name", {}, value, [&](Value name) { r.text_name = name; }},
      {"--text-colours",
       {},
       value,
       [&](Value pair) { o.text_colours = maker::parse_colour_pair(pair, max_text_bg); }},
      {"--bar-colours",
       {},
       value,
       [&](Value pair) { o.bar_colours = maker::parse_colour_pair(pair, max_bar_bg); }},
      {"--settings", {}, value, [&](Value hex) { o.settings = maker::parse_settings_hex(hex); }},
      {"--page-length", {}, value, [&](Value n) { o.page_length = parse_page_length(n); }},
      {"--no-mouse", {}, nothing, [&](Value) { o.mouse = false; }},
      {"--cp437", {}, nothing, [&](Value) { o.encoding = maker::TextEncoding::cp437; }},
      {"--keep-line-ends", {}, nothing, [&](Value) { o.keep_line_ends = true; }},
  };
  CommandLine line;
  try {
    line = scan_options(args, table);
  } catch (const maker::MakeError& bad_value) {
    throw UsageError(bad_value.what());
  }
  r.help = line.help;
  if (r.help) return r;
  if (line.operands.empty()) throw UsageError("no text file given");
  if (line.operands.size() > 1)
    throw UsageError("more than one text given: " + visible_text(line.operands[0]) + " and " +
                     visible_text(line.operands[1]));
  r.text = line.operands[0];
  if (r.output.empty()) throw UsageError("no output file given (-o OUT.COM)");
  const std::filesystem::path out(r.output);
  o.program_name = out.filename().string();
  o.text_name = r.text_name.value_or(out.stem().string() + ".TXT");
  return r;
}

}  // namespace

int make_command(std::span<const std::string> args) {
  Request request;
  try {
    request = parse(args);
  } catch (const UsageError& e) {
    std::cerr << "mirald make: " << e.what() << '\n' << usage;
    return 2;
  }
  if (request.help) {
    std::cout << usage;
    return 0;
  }
  try {
    const std::vector<std::uint8_t> text = maker::read_whole_file(
        request.text, maker::text_input_limit(), "more than a copy can hold");
    const maker::Copy copy = maker::make_copy(text, request.options);
    for (const std::string& warning : copy.warnings)
      std::cerr << "mirald make: warning: " << warning << '\n';
    maker::write_whole_file(request.output, copy.bytes);
  } catch (const maker::MakeError& e) {
    std::cerr << "mirald make: ";
    if (const auto& at = e.position())
      std::cerr << visible_text(request.text) << ':' << at->line << ':' << at->column << ": ";
    std::cerr << e.what() << '\n';
    return 2;
  } catch (const std::runtime_error& e) {
    std::cerr << "mirald make: " << e.what() << '\n';
    return 2;
  }
  return 0;
}

}  // namespace mirald::cli
