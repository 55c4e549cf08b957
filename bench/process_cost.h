// One run of a program to its end, started as every anchor is: spawned
// (the kernel's vfork and exec, no shell) with its input and output on
// /dev/null, and waited for in a blocking wait4, so that the time ends when
// the process does and not at the next look. A process it leaves behind is
// reaped after that, and its costs added.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mirald::bench {

struct ProcessCost {
  double seconds = 0;      // spawn to reaped
  double page_faults = 0;  // minor and major, from wait4, of what it left too
  double peak_kib = 0;     // maxrss, from wait4, the largest of it and what it left
};

// Throws std::runtime_error when it cannot start or does not exit 0.
ProcessCost run_to_end(const std::vector<std::string>& argv, const std::filesystem::path& dir);

}  // namespace mirald::bench
