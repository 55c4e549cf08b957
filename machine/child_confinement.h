// What the child process that runs a copy's engine may still do once its
// engine is set up: a bounded address space, file size and CPU time; files
// only beneath the copy's directory, and only read there under --read-only
// (Landlock); a short list of system calls (seccomp), any other ending the
// process. A layer the kernel lacks is left out and named with the reason,
// so that the user hears of it; the parent's own watch over time and
// memory and the emulated DOS's own rule on names hold whatever the kernel
// offers.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace mirald {

struct ChildLimits {
  std::uint64_t memory = std::uint64_t{512} << 20;  // beyond what the set-up engine maps
  std::uint64_t file_size = std::uint64_t{64} << 20;
  bool read_only = false;  // the directory is only read
};

struct Confinement {
  std::string layers;   // the layers in force, such as "rlimits landlock seccomp"
  std::string missing;  // "landlock: REASON", "; " between; empty when none is
};

// The status of a child that made a system call outside the list: the
// number of the call is in the `denied_call` given to confine_child.
inline constexpr int denied_call_status = 159;

// The CPU time a child may use in all, whatever its runs ask for.
inline constexpr std::chrono::hours cpu_time_in_all{24};

// Applies every layer to the calling process; `dir_fd` is the copy's
// directory. A system call outside the list stores its number in
// `*denied_call` (memory the parent shares) and ends the process with
// denied_call_status.
Confinement confine_child(int dir_fd, const ChildLimits& limits, std::atomic<int>* denied_call);

// Lets the calling process use `seconds` more of CPU time before the
// kernel ends it, within cpu_time_in_all.
void limit_cpu_time(std::chrono::seconds seconds);

// The name of system call `number`, such as "socket".
std::string system_call_name(int number);

}  // namespace mirald
