// mirald: makes copies of the text program, and runs them in the terminal
// or headless.
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "program/core/image_layout.h"

namespace {

constexpr const char* usage =
    "usage: mirald make TEXT -o COPY.COM [options]   join the program with a text\n"
    "       mirald info COPY.COM [--fields]          describe a copy\n"
    "       mirald text COPY.COM [-o FILE]           give a copy's text back as UTF-8\n"
    "       mirald shot COPY.COM [options]           run a copy headless, print its screen\n"
    "       mirald [run] COPY.COM [options]          run a copy in the terminal\n"
    "       mirald help                              this summary\n"
    "       mirald --version                         the version\n"
    "each command takes --help; see mirald(1).\n";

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

int dispatch(const std::vector<std::string>& args) {
  using namespace mirald::cli;
  if (args.empty()) {
    std::cerr << usage;
    return 2;
  }
  const std::string& command = args[0];
  std::span<const std::string> rest = std::span(args).subspan(1);
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << usage;
    return 0;
  }
  if (command == "--version" || command == "-V") {
    std::cout << "mirald " << version() << '\n';
    return 0;
  }
  if (command == "make") return make_command(rest);
  if (command == "info") return info_command(rest);
  if (command == "text") return text_command(rest);
  if (command == "shot") return shot_command(rest);
  if (command == "run") return run_command(rest);
  // `mirald --mono COPY.COM` as well as `mirald COPY.COM --mono`.
  if (command.starts_with("--") || names_a_copy(command)) return run_command(args);
  std::cerr << "mirald: unknown command '" << command << "'\n" << usage;
  return 2;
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
