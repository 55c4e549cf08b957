// mirald: makes copies of the text program, and runs them in the terminal
// or headless.
#include <exception>
#include <filesystem>
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/option_scanner.h"
#include "cli/run_args.h"
#include "cli/standard_output.h"
#include "program/core/image_layout.h"
#include "text/visible_text.h"

namespace {

constexpr const char* usage =
    "usage: mirald make TEXT -o COPY.COM [options]   join the program with a text\n"
    "       mirald info COPY.COM [--fields]          describe a copy\n"
    "       mirald text COPY.COM [-o FILE]           give a copy's text back as UTF-8\n"
    "       mirald shot COPY.COM [options]           run a copy headless, print its screen\n"
    "       mirald rename COPY.COM NEWNAME           rename a copy, and where F3 saves\n"
    "       mirald [run] COPY.COM [options]          run a copy in the terminal\n"
    "       mirald web COPY.COM -o DIR | --serve     a page that runs a copy in a browser\n"
    "       mirald help [COMMAND]                    this summary, or a command's options\n"
    "       mirald --version                         the version\n"
    "each command takes --help; see mirald(1).\n";

using Command = int (*)(std::span<const std::string>);

struct NamedCommand {
  std::string_view name;
  Command command;
};

constexpr NamedCommand commands[] = {
    {"make", mirald::cli::make_command}, {"info", mirald::cli::info_command},
    {"text", mirald::cli::text_command}, {"shot", mirald::cli::shot_command},
    {"run", mirald::cli::run_command},   {"rename", mirald::cli::rename_command},
    {"web", mirald::cli::web_command},
};

Command command_named(std::string_view name) {
  for (const NamedCommand& c : commands)
    if (c.name == name) return c.command;
  return nullptr;
}

// The version of the program that the copies carry, from its banner
// ("MIRALD v 2.01 - ...").
std::string_view version() {
  std::string_view banner = mirald::image::banner;
  banner.remove_prefix(banner.find("v ") + 2);
  return banner.substr(0, banner.find(' '));
}

// `mirald COPY.COM` runs the copy: a first word that is a file, or looks
// like a file name, is a copy rather than a command, and so is an option.
bool names_a_copy(const std::string& word) {
  std::error_code error;
  return word.find_first_of("./") != std::string::npos ||
         std::filesystem::is_regular_file(word, error);
}

int unknown(std::string_view what, const std::string& word) {
  std::cerr << "mirald: unknown " << what << " '" << mirald::visible_text(word) << "'\n" << usage;
  return 2;
}

// A command's faults that no message of its own covers are still its own.
int run_command_named(std::string_view name, Command command, std::span<const std::string> args) {
  try {
    return command(args);
  } catch (const std::exception& error) {
    std::cerr << "mirald " << name << ": " << error.what() << '\n';
    return 1;
  }
}

int dispatch(const std::vector<std::string>& args) {
  using namespace mirald::cli;
  if (args.empty()) {
    std::cerr << usage;
    return 2;
  }
  const std::string& word = args[0];
  std::span<const std::string> rest = std::span(args).subspan(1);
  if (word == "help" && !rest.empty()) {
    if (rest.size() > 1) return unknown("argument", rest[1]);
    const Command command = command_named(rest[0]);
    if (!command) return unknown("command", rest[0]);
    const std::string help = "--help";
    return run_command_named(rest[0], command, std::span(&help, 1));
  }
  if (word == "--help" || word == "-h" || word == "help") return print_for("mirald", usage);
  if (word == "--version" || word == "-V")
    return print_for("mirald", "mirald " + std::string(version()) + '\n');
  if (const Command command = command_named(word)) return run_command_named(word, command, rest);
  // `mirald --mono COPY.COM` as well as `mirald COPY.COM --mono`.
  if (word.starts_with("-")) {
    RunArgs unused;
    if (!names_an_option(word, run_options(unused))) return unknown("option", word);
    return run_command_named("run", run_command, args);
  }
  if (names_a_copy(word)) return run_command_named("run", run_command, args);
  return unknown("command", word);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return dispatch(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::cerr << "mirald: " << error.what() << '\n';
    return 1;
  }
}
