// Runs a program without a shell and collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace mirald::dos_test {

struct ProcessResult {
  int status = 0;      // exit code, or 128 + the signal that ended it
  std::string output;  // standard output and standard error, interleaved
};

// `argv[0]` is looked up in PATH; `environment` holds NAME=VALUE entries
// that are added to, or replace those of, this process's environment.
ProcessResult run_process(const std::vector<std::string>& argv,
                          const std::vector<std::string>& environment = {});

// True when `name` is an executable file in one of PATH's directories.
bool in_path(const std::string& name);

}  // namespace mirald::dos_test
