// PROBE.COM: calls the program's service wrappers where the compiler may
// keep a value in a register across a call that, by the wrapper's word,
// leaves that register alone. On a PC whose services garble what their
// interfaces leave undefined, a wrapper that hides an output or a clobber
// makes this end with a non-zero exit code or call a function it never
// meant to.
#include "program/core/pc_services.h"

extern "C" [[noreturn]] void probe();

asm(".pushsection .start, \"ax\"\n"
    ".globl start\n"
    "start:\n"
    "  movzwl %sp, %esp\n"
    "  cld\n"
    "  jmp probe\n"
    ".popsection\n");

namespace {

char name[] = "PROBE.TMP";

[[noreturn]] void end(uint8_t code) {
  asm volatile("int $0x21" ::"a"((uint16_t)(0x4C00 | code)));
  __builtin_unreachable();
}

}  // namespace

void probe() {
  uint8_t failures = 0;
  // The file pointer moved to the number that is also the name's address,
  // then the file deleted by that name: DX comes back from the seek as the
  // new position's high word.
  uint16_t handle;
  if (!dos_create(name, &handle)) end(0x80);
  dos_seek(handle, (uint16_t)(uintptr_t)name);
  dos_close(handle);
  dos_delete(name);
  if (dos_open(name, 0, &handle)) {
    dos_close(handle);
    failures |= 0x01;
  }
  // A wait for a key with nothing else in the loop: AX does not come back
  // as 01h while none waits.
  while (!bios_key_waiting()) {
  }
  if ((uint8_t)bios_read_key() != 'a') failures |= 0x02;
  end(failures);
}
