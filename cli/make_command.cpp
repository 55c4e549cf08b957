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
#include "maker/colour_parsing.h"
#include "maker/copy_maker.h"
#include "maker/make_error.h"
#include "maker/same_file.h"
#include "maker/text_conversion.h"
#include "maker/text_report.h"
#include "maker/whole_file_reader.h"
#include "maker/whole_file_writer.h"
#include "program/core/image_layout.h"
#include "text/visible_text.h"

namespace mirald::cli {
namespace {

constexpr std::string_view command = "mirald make";
constexpr std::string_view synopsis =
    "usage: mirald make TEXT -o OUT.COM [options]\n"
    "joins the program with TEXT (- reads standard input) into the copy OUT.COM.\n";

// The largest bar background that the bar colour command steps through.
constexpr std::uint8_t max_bar_bg = 7;
constexpr std::uint8_t max_text_bg = 15;

struct Request {
  bool help = false;
  bool split = false;
  std::string text;
  std::string output;
  // Stays unset unless --text-name is given, so that parse() knows when to derive the name from
  // the output's.
  std::optional<std::string> text_name;
  maker::CopyOptions options;
};

std::uint8_t parse_page_length(const std::string& text) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars takes no blank or sign before the digits and stops at the first other character, so
  // comparing `end` with the end of the text refuses "60x". A number too big for unsigned sets
  // `ec`, and 256 fails the last test, so the cast below loses nothing.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > 255)
    throw UsageError("page length '" + visible_text(text) + "' is not a number from 0 to 255");
  return static_cast<std::uint8_t>(value);
}

std::size_t parse_tab_stops(const std::string& text) {
  // The value is empty for a plain --expand-tabs and for "--expand-tabs=" alike, and both take the
  // default. An explicit 0 is refused below, since stops need at least one column between them.
  if (text.empty()) return maker::author_tab_stops;
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 1 ||
      value > image::row_columns)
    throw UsageError("tab stops '" + visible_text(text) + "' are not a number from 1 to " +
                     std::to_string(image::row_columns));
  return value;
}

OptionTable options(Request& r) {
  using enum Option::Takes;
  using Value = const std::string&;
  // The actions run after this function has returned. They write straight into the Request and its
  // options, so the Request must outlive the table.
  maker::CopyOptions& o = r.options;
  return {
      {"--output", "-o", value, "OUT.COM", "the copy to write (required)",
       [&](Value file) { r.output = file; }},
      {"--text-name",
       {},
       value,
       "NAME",
       "the 8.3 name under which F2 writes the text",
       [&](Value name) { r.text_name = name; }},
      {"--text-colours",
       {},
       value,
       "FG,BG",
       "colours of the text area (names or 0-15)",
       [&](Value pair) { o.text_colours = maker::parse_colour_pair(pair, max_text_bg); }},
      {"--bar-colours",
       {},
       value,
       "FG,BG",
       "colours of the bars (background 0-7)",
       [&](Value pair) { o.bar_colours = maker::parse_colour_pair(pair, max_bar_bg); }},
      {"--settings",
       {},
       value,
       "HEX12",
       "the six colour bytes, in 12 hex digits",
       [&](Value hex) { o.settings = maker::parse_settings_hex(hex); }},
      {"--page-length",
       {},
       value,
       "N",
       "rows of a printed sheet, 0 for no breaks",
       [&](Value n) { o.page_length = parse_page_length(n); }},
      {"--no-mouse",
       {},
       nothing,
       {},
       "the copy does not use the mouse",
       [&](Value) { o.mouse = false; }},
      {"--cp437",
       {},
       nothing,
       {},
       "the text is code page 437, taken byte for byte",
       [&](Value) { o.encoding = maker::TextEncoding::cp437; }},
      {"--from",
       {},
       value,
       "ENCODING",
       "the text's encoding, as iconv names it",
       [&](Value encoding) { o.from = encoding; }},
      {"--transliterate",
       {},
       nothing,
       {},
       "what code page 437 lacks by its nearest form",
       [&](Value) { o.transliterate = true; }},
      {"--substitute",
       {},
       attached_value,
       "CHAR",
       "CHAR (?) for what has no code page 437 form",
       [&](Value c) { o.substitute = maker::substitute_byte(c); }},
      {"--keep-line-ends",
       {},
       nothing,
       {},
       "bare line feeds stay bare",
       [&](Value) { o.keep_line_ends = true; }},
      {"--wrap",
       {},
       nothing,
       {},
       "expand TABs, then break lines wider than 80",
       [&](Value) { o.wrap = true; }},
      {"--expand-tabs",
       {},
       attached_value,
       "N",
       "TABs to blanks, stops every N columns (8)",
       [&](Value n) { o.tab_stops = parse_tab_stops(n); }},
      {"--split",
       {},
       nothing,
       {},
       "cut a long text at line ends into OUT1.COM, ...",
       [&](Value) { r.split = true; }},
  };
}

std::string help() {
  Request unused;
  return help_text(synopsis, options(unused));
}

Request parse(std::span<const std::string> args) {
  Request r;
  maker::CopyOptions& o = r.options;
  const OptionTable table = options(r);
  CommandLine line;
  // The colour, hex and substitute parsers belong to maker, and a bad value can come back from
  // them as a MakeError. It is turned into a UsageError, the kind the option scanner throws, so
  // that both are handled in one way.
  try {
    line = scan_options(args, table);
  } catch (const maker::MakeError& bad_value) {
    throw UsageError(bad_value.what());
  }
  r.help = line.help;
  // Help ends the checks here, so `mirald make --help` works without a text or an output.
  if (r.help) return r;
  if (line.operands.empty()) throw UsageError("no text file given");
  if (line.operands.size() > 1)
    throw UsageError("more than one text given: " + visible_text(line.operands[0]) + " and " +
                     visible_text(line.operands[1]));
  r.text = line.operands[0];
  if (r.output.empty()) throw UsageError("no output file given (-o OUT.COM)");
  if (o.encoding == maker::TextEncoding::cp437 && !o.from.empty())
    throw UsageError("--cp437 and --from both say how to read the text; give one");
  // The names given to the copy come from the last part of the output path: -o dir/NOTES.COM gives
  // the program name NOTES.COM and, without --text-name, the text name NOTES.TXT.
  const std::filesystem::path out(r.output);
  o.program_name = out.filename().string();
  o.text_name = r.text_name.value_or(out.stem().string() + ".TXT");
  return r;
}

}  // namespace

int make_command(std::span<const std::string> args) {
  Request request;
  if (const auto status =
          read_command_line(command, synopsis, help, request, [&] { return parse(args); }))
    return *status;
  // The scanner passes "-" through as an operand. A file of that name can still be given as "./-".
  const bool from_stdin = request.text == "-";
  const std::string name = from_stdin ? "standard input" : visible_text(request.text);
  // Indented lines belong to the line above them.
  const auto say = [](const std::vector<std::string>& lines, std::string_view kind = "") {
    // `kind` goes only before a line that is not indented; a line that begins with two blanks is
    // printed as it is, without the command's name.
    for (const std::string& line : lines)
      std::cerr << (line.starts_with("  ") ? line
                                           : std::string(command) + ": " + std::string(kind) + line)
                << '\n';
  };
  // A copy written over the text would lose it: the output named is refused
  // before the text is read, and each copy's output before it is written.
  const auto refuse_the_text = [&](const std::filesystem::path& output) {
    if (!from_stdin && maker::same_file(request.text, output))
      throw maker::MakeError("the output " + visible_text(output.string()) +
                             " is the text itself, which the copy would replace");
  };
  try {
    refuse_the_text(request.output);
    const std::size_t room = maker::text_room();
    // The limit holds for the text as it is read, before conversion, and grows with the number of
    // copies that --split may make.
    const std::size_t limit =
        maker::text_input_limit() * (request.split ? maker::max_split_copies : 1);
    // Only a pointer to this message goes to the readers, so the string has to live until the read
    // is over.
    const std::string too_big =
        "more than " +
        (request.split ? std::to_string(maker::max_split_copies) + " copies hold"
                       : std::string("a copy holds")) +
        ": a copy holds at most " + std::to_string(room) + " bytes of text" +
        (request.split ? "" : ", and --split cuts a longer one into several copies");
    const std::vector<std::uint8_t> text =
        from_stdin ? maker::read_standard_input(limit, too_big.c_str())
                   : maker::read_whole_file(request.text, limit, too_big.c_str());
    // A single copy is put in a vector too, so that all that follows serves both cases.
    const std::vector<maker::Copy> copies =
        request.split ? maker::make_split_copies(text, request.options)
                      : std::vector{maker::make_copy(text, request.options)};
    const std::filesystem::path out(request.output);
    // The directory comes from -o and the file name from the copy, since split copies each need a
    // name of their own: -o dir/OUT.COM with --split writes dir/OUT1.COM and so on.
    const auto output_of = [&](const maker::Copy& copy) {
      return out.parent_path() / copy.program_name;
    };
    // All outputs are checked before the first is written. Were each checked just before its own
    // write, a refusal at the third would leave two copies behind.
    for (const maker::Copy& copy : copies) refuse_the_text(output_of(copy));
    // Warnings are told for every copy, but the findings about the text are read from the first
    // copy only, so that they appear once. front() needs at least one copy.
    const maker::Copy& first = copies.front();
    for (const maker::Copy& copy : copies) say(copy.warnings, "warning: ");
    if (!first.encoding_doubt.empty())
      say({name + ": read as code page 437, but " + first.encoding_doubt}, "warning: ");
    say(maker::replacement_report(first.replaced, name));
    say(maker::substitution_report(first.substituted, name));
    say(maker::unseen_report(first.unseen, name), "warning: ");
    say(maker::long_line_report(first.long_lines, name), "warning: ");
    if (first.last_line_hidden)
      say({name + ": the last line has no line end, and the program does not show such a line "
                  "after 23 lines or more (without --keep-line-ends, one is added)"},
          "warning: ");
    // All reports but the split summary come before the first write, so the warnings are told even
    // if writing then fails.
    for (const maker::Copy& copy : copies) maker::write_whole_file(output_of(copy), copy.bytes);
    if (request.split) say(maker::split_report(copies, name, room));
  } catch (const maker::UnconvertibleText& e) {
    say(maker::refusal_report(e, name));
    return 2;
  } catch (const maker::MakeError& e) {
    std::cerr << command << ": ";
    if (const auto& at = e.position())
      std::cerr << name << ':' << at->line << ':' << at->column << ": ";
    std::cerr << e.what() << '\n';
    return 2;
  } catch (const std::runtime_error& e) {
    // Ends with status 2 like the refusals above; an exception of another kind goes on to
    // run_command_named(), which ends with 1.
    std::cerr << command << ": " << e.what() << '\n';
    return 2;
  }
  return 0;
}

}  // namespace mirald::cli
