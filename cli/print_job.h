// Runs the print command on one printer job: the job on its standard
// input, its standard output and error kept away from the terminal, whose
// last lines explain a failure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirald::cli {

// What the command said on standard output and error is kept up to this
// many bytes from its end.
constexpr std::size_t kept_output = 4096;

struct PrintJobResult {
  bool ok = true;
  std::string failure;      // why not, after the command's name
  std::string last_output;  // the end of what the command wrote
};

// `command` is a program and its arguments, looked up in PATH and run
// without a shell. A command that cannot start, does not take the whole
// job, exits with a status other than 0 or is killed has failed.
PrintJobResult run_print_job(const std::vector<std::string>& command, std::string_view job);

}  // namespace mirald::cli
