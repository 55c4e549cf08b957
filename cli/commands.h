// The subcommands of `mirald`. Each takes the arguments after its name,
// prints its own errors on stderr and returns the process exit status
// (0 on success, 2 on a usage error or a file that is not a copy).
#pragma once

#include <span>
#include <string>

namespace mirald::cli {

int make_command(std::span<const std::string> args);
int info_command(std::span<const std::string> args);
int text_command(std::span<const std::string> args);
int shot_command(std::span<const std::string> args);
int run_command(std::span<const std::string> args);
int rename_command(std::span<const std::string> args);
int web_command(std::span<const std::string> args);

}  // namespace mirald::cli
