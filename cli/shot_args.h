// The command line of `mirald shot`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/screen_formats.h"
#include "cli/script.h"
#include "cli/shared_options.h"
#include "cli/shot.h"

namespace mirald::cli {

struct ShotArgs {
  bool help = false;
  std::string copy;
  SharedOptions shared;
  std::vector<Token> script;  // every --keys in order
  Format format = Format::text;
  std::optional<std::filesystem::path> output;  // stdout when absent
  std::uint64_t budget = default_budget;
  bool bright_background = false;
};

extern const char* const shot_synopsis;

// The options of shot, which fill `shot`; it must outlive the scan.
OptionTable shot_options(ShotArgs& shot);
std::string shot_help();

// Throws UsageError for a bad command line, ScriptError for a bad token.
ShotArgs parse_shot_args(std::span<const std::string> args);

}  // namespace mirald::cli
