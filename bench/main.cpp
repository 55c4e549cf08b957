// mirald-bench: measures the program and the runner and prints the table
// of figures with their targets. --markdown prints it for
// docs/performance.md; --runs N sets how many runs each timing takes;
// --mirald PATH runs another build of mirald; --only keys takes the two key
// figures alone, --only start those of starting (first screen, shot,
// --version).
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "bench/code_size_figures.h"
#include "bench/instruction_figures.h"
#include "bench/mirald_binary.h"
#include "bench/paired_figures.h"
#include "bench/runner_figures.h"
#include "bench/scale_figures.h"

namespace {

constexpr const char* usage =
    "usage: mirald-bench [--markdown] [--runs N] [--mirald PATH] [--only keys|start]\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace mirald::bench;
  bool markdown = false;
  std::string_view only;
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--markdown") {
      markdown = true;
    } else if (arg == "--mirald" && i + 1 < argc) {
      set_mirald_binary(argv[++i]);
    } else if (arg == "--only" && i + 1 < argc &&
               (std::string_view(argv[i + 1]) == "keys" ||
                std::string_view(argv[i + 1]) == "start")) {
      only = argv[++i];
    } else if (arg == "--help") {
      std::cout << usage;
      return 0;
    } else if (arg == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
      if (runs < 1) {
        std::cerr << "mirald-bench: --runs takes a positive number\n";
        return 2;
      }
    } else {
      std::cerr << usage;
      return 2;
    }
  }
  try {
    std::vector<Section> sections;
    if (only == "keys") {
      sections.push_back(key_figures(runs));
    } else if (only == "start") {
      sections.push_back(start_figures(runs));
    } else {
      sections.push_back(instruction_figures());
      sections.push_back(code_size_figures());
      sections.push_back(paired_figures(runs));
      sections.push_back(runner_figures(runs, std::min(runs, 3)));
      sections.push_back(scale_figures(runs));
    }
    if (markdown)
      print_markdown(std::cout, sections);
    else
      print_plain(std::cout, sections);
  } catch (const std::exception& e) {
    std::cerr << "mirald-bench: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
