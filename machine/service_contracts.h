// What the published interface of each service that copies use leaves
// undefined once the service has answered: the registers and flags that it
// neither hands back nor promises to keep. A PC in strict mode garbles
// them, so that a program which counts on one of them, or a wrapper that
// hides from its compiler what a call changes, goes wrong in the tests
// rather than on some real PC.
#pragma once

#include <cstdint>
#include <optional>

#include "machine/service_call.h"

namespace mirald {

// Bits of each 32-bit register left undefined, and whether FS and GS are.
struct Undefined {
  std::uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0, ebp = 0;
  std::uint32_t eflags = 0;
  bool fs_gs = false;
};

// `call` is what the program passed, `answer` what the service handed back.
// Nothing for a function that no copy uses: a program that calls one has
// passed a function number that it did not mean to.
std::optional<Undefined> undefined_after(std::uint32_t intno, const Regs& call, const Regs& answer);

}  // namespace mirald
