// `mirald text COPY.COM [-o FILE]`: gives a copy's text back as UTF-8.
#include <unistd.h>

#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include "cli/commands.h"
#include "cli/copy_file.h"
#include "cli/option_scanner.h"
#include "cli/standard_output.h"
#include "cli/usage_error.h"
#include "maker/copy_reader.h"
#include "maker/make_error.h"
#include "maker/same_file.h"
#include "maker/text_extraction.h"
#include "maker/whole_file_writer.h"
#include "text/visible_text.h"

namespace mirald::cli {
namespace {

constexpr std::string_view command = "mirald text";
constexpr std::string_view synopsis =
    "usage: mirald text COPY.COM [-o FILE] [options]\n"
    "writes the copy's text as UTF-8, or as its stored bytes with --cp437,\n"
    "to FILE or to standard output.\n";

// What the command line asks for, written by the option callbacks during the scan. Without a value
// in `output` the text goes to standard output.
struct Request {
  bool help = false;
  std::string copy;
  std::optional<std::string> output;
  bool keep_line_ends = false;
  bool cp437 = false;
};

// The callbacks keep a reference to `r`, so the table must not be used after the Request is gone.
OptionTable options(Request& r) {
  using enum Option::Takes;
  using Value = const std::string&;
  return {
      {"--output", "-o", value, "FILE", "the file to write, whole or not at all",
       [&](Value file) { r.output = file; }},
      {"--keep-line-ends",
       {},
       nothing,
       {},
       "CR LF stays CR LF",
       [&](Value) { r.keep_line_ends = true; }},
      {"--cp437",
       {},
       nothing,
       {},
       "the stored bytes as they are, as F2 writes them",
       [&](Value) { r.cp437 = true; }},
  };
}

// Built from the table that parse() uses, over a Request that is thrown away, so the help lists
// the same options.
std::string help() {
  Request unused;
  return help_text(synopsis, options(unused));
}

Request parse(std::span<const std::string> args) {
  Request r;
  const OptionTable table = options(r);
  const CommandLine line = scan_options(args, table);
  r.help = line.help;
  r.copy = line.single_operand("no copy named");
  // An empty -o still gives `output` a value, which text_command would take as a file to write.
  if (r.output && r.output->empty()) throw UsageError("an empty output file name");
  return r;
}

}  // namespace

int text_command(std::span<const std::string> args) {
  Request request;
  // A status here means that the command is already over; otherwise `request` is filled and the
  // work goes on.
  if (const auto status =
          read_command_line(command, synopsis, help, request, [&] { return parse(args); }))
    return *status;
  // The stored bytes may hold any control byte, ESC among them.
  if (request.cp437 && !request.output && ::isatty(STDOUT_FILENO)) {
    // Refused before the copy is even read. Only a terminal is turned away: a pipe or a redirected
    // file gets the bytes unchanged.
    std::cerr << command
              << ": --cp437 writes the stored bytes as they are, control bytes included, which "
                 "the terminal would act on: give -o FILE, or send them through a pipe\n";
    return 2;
  }
  try {
    // Compared before anything is written, since the output replaces the file of that name.
    if (request.output && maker::same_file(request.copy, *request.output))
      throw maker::MakeError("the output " + visible_text(*request.output) +
                             " is the copy itself, which the text would replace");
    const SoundCopy copy = load_sound_copy(request.copy);
    // `stored` is a span and owns nothing, so `copy` has to live until the text has been built
    // from it.
    const std::span<const std::uint8_t> stored = maker::stored_text(copy.bytes, copy.description);
    // With --cp437 the bytes are copied one for one, so --keep-line-ends has no effect there.
    const std::string text = request.cp437 ? std::string(stored.begin(), stored.end())
                                           : maker::utf8_text(stored, request.keep_line_ends);
    // print_for reports its own failure and returns 0 or 2, which becomes the status of the
    // command.
    if (!request.output) return print_for(command, text);
    // The whole text exists in memory by now, so an error in reading the copy comes up before the
    // output file is touched.
    maker::write_whole_file(
        *request.output,
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  } catch (const std::runtime_error& e) {
    // A copy unread or unsound, an output unwritten: the user's to mend.
    std::cerr << command << ": " << e.what() << '\n';
    // The same status as for a failed write to standard output.
    return 2;
  }
  return 0;
}

}  // namespace mirald::cli
