// Runs a program without a shell and collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace mirald::test {

struct ProcessResult {
  int status = 0;      // exit code, or 128 + the signal that ended it
  std::string output;  // standard output and standard error, interleaved
};

// `argv[0]` is looked up in PATH; `environment` holds NAME=VALUE entries
// that are added to, or replace those of, this process's environment.
ProcessResult run_process(const std::vector<std::string>& argv,
                          const std::vector<std::string>& environment = {});

// This process's environment with `overrides` (NAME=VALUE) added or replacing.
std::vector<std::string> merged_environment(const std::vector<std::string>& overrides);
// Pointers to the strings, ending in a null pointer, for exec-style calls.
std::vector<char*> c_strings(std::vector<std::string>& strings);

// True when `name` is an executable file in one of PATH's directories.
bool in_path(const std::string& name);

}  // namespace mirald::test
