// What the child process that runs a copy's engine may still do once its
// engine is set up: a bounded address space, file size and CPU time per
// run; files only beneath the copy's directory (Landlock); a short list of
// system calls (seccomp). Each layer the kernel lacks is left out, and the
// parent's own watch over time and memory holds whatever the kernel offers.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace mirald {

struct ChildLimits {
  std::uint64_t memory = std::uint64_t{512} << 20;  // beyond what the set-up engine maps
  std::uint64_t file_size = std::uint64_t{64} << 20;
};

// Applies every layer to the calling process; `dir_fd` is the copy's
// directory. Returns the layers in force, such as "rlimits landlock seccomp".
std::string confine_child(int dir_fd, const ChildLimits& limits);

// Lets the calling process use `seconds` more of CPU time before the
// kernel ends it.
void limit_cpu_time(std::chrono::seconds seconds);

}  // namespace mirald
