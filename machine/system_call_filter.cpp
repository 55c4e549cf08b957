/*
 * Copies the ready-made program and writes the child's process id into each instruction that
 * compares with it.
 */
#include "machine/system_call_filter.h"

namespace mirald {

std::vector<sock_filter> system_call_filter(pid_t self) {
  std::vector<sock_filter> program(made::program.begin(), made::program.end());
  for (const std::uint16_t slot : made::self_slots)
    program[slot].k = static_cast<std::uint32_t>(self);
  return program;
}

}  // namespace mirald
