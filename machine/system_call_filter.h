// The seccomp program that the child running a copy's engine loads: what
// libseccomp made of machine/system_calls/allowed_calls.cpp when mirald
// was built, so that no child builds it again.
#pragma once

#include <linux/filter.h>
#include <sys/types.h>

#include <cstdint>
#include <span>
#include <vector>

namespace mirald {

// The program for the child whose process id is `self`.
std::vector<sock_filter> system_call_filter(pid_t self);

namespace made {
// As the build made it (the generated made_system_call_filter.cpp). The
// instructions at the indices in `self_slots` compare with the child's
// process id, made with a stand-in.
extern const std::span<const sock_filter> program;
extern const std::span<const std::uint16_t> self_slots;
}  // namespace made

}  // namespace mirald
