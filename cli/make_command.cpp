// `mirald make TEXT -o OUT.COM [options]`: joins the program with a text.
#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "cli/commands.h"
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
  std::string text;
  std::string output;
  std::optional<std::string> text_name;
  maker::CopyOptions options;
};

std::uint8_t parse_page_length(std::string_view text) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > 255)
    throw maker::MakeError("page length '" + std::string(text) + "' is not a number from 0 to 255");
  return static_cast<std::uint8_t>(value);
}

// Throws MakeError for a usage fault.
Request parse(std::span<const std::string> args) {
  Request r;
  bool have_text = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::optional<std::string_view> attached;
    if (arg.starts_with("--") && arg.find('=') != std::string_view::npos) {
      attached = arg.substr(arg.find('=') + 1);
      arg = arg.substr(0, arg.find('='));
    }
    const auto value = [&]() -> std::string_view {
      if (attached) return *attached;
      if (i + 1 >= args.size()) throw maker::MakeError(std::string(arg) + " needs a value");
      return args[++i];
    };
    const auto flag = [&] {
      if (attached) throw maker::MakeError(std::string(arg) + " takes no value");
    };
    if (arg == "-o" || arg == "--output") {
      r.output = value();
    } else if (arg == "--text-name") {
      r.text_name = value();
    } else if (arg == "--text-colours") {
      r.options.text_colours = maker::parse_colour_pair(value(), max_text_bg);
    } else if (arg == "--bar-colours") {
      r.options.bar_colours = maker::parse_colour_pair(value(), max_bar_bg);
    } else if (arg == "--settings") {
      r.options.settings = maker::parse_settings_hex(value());
    } else if (arg == "--page-length") {
      r.options.page_length = parse_page_length(value());
    } else if (arg == "--no-mouse") {
      flag();
      r.options.mouse = false;
    } else if (arg == "--cp437") {
      flag();
      r.options.encoding = maker::TextEncoding::cp437;
    } else if (arg == "--keep-line-ends") {
      flag();
      r.options.keep_line_ends = true;
    } else if (arg.starts_with("-") && arg != "-") {
      throw maker::MakeError("unknown option " + std::string(arg));
    } else if (have_text) {
      throw maker::MakeError("more than one text given: " + r.text + " and " + std::string(arg));
    } else {
      r.text = arg;
      have_text = true;
    }
  }
  if (!have_text) throw maker::MakeError("no text file given");
  if (r.output.empty()) throw maker::MakeError("no output file given (-o OUT.COM)");
  const std::filesystem::path out(r.output);
  r.options.program_name = out.filename().string();
  r.options.text_name = r.text_name.value_or(out.stem().string() + ".TXT");
  return r;
}

}  // namespace

int make_command(std::span<const std::string> args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << usage;
    return 0;
  }
  Request request;
  try {
    request = parse(args);
  } catch (const maker::MakeError& e) {
    std::cerr << "mirald make: " << e.what() << '\n' << usage;
    return 2;
  }
  try {
    const std::vector<std::uint8_t> text = maker::read_whole_file(request.text);
    const maker::Copy copy = maker::make_copy(text, request.options);
    for (const std::string& warning : copy.warnings)
      std::cerr << "mirald make: warning: " << warning << '\n';
    maker::write_whole_file(request.output, copy.bytes);
  } catch (const maker::MakeError& e) {
    std::cerr << "mirald make: ";
    if (const auto& at = e.position())
      std::cerr << request.text << ':' << at->line << ':' << at->column << ": ";
    std::cerr << e.what() << '\n';
    return 2;
  } catch (const std::runtime_error& e) {
    std::cerr << "mirald make: " << e.what() << '\n';
    return 2;
  }
  return 0;
}

}  // namespace mirald::cli
