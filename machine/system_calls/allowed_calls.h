// The system calls that the child running a copy's engine may make: what
// the engine, the DOS file calls and the channel to the parent use. No
// process, socket, exec or ptrace call; any other call traps. libseccomp
// makes the seccomp program of this list once, when mirald is built
// (filter_maker.cpp), not in every child.
#pragma once

#include <linux/filter.h>
#include <sys/types.h>

#include <vector>

namespace mirald {

// The program libseccomp makes of the list for the child whose process id
// is `self`. Throws std::runtime_error when libseccomp fails.
std::vector<sock_filter> allowed_calls_program(pid_t self);

}  // namespace mirald
