// The few DOS and BIOS calls that the test helpers make, for real-mode code
// built with g++ -m16 (DS = ES = SS = the COM segment).
#pragma once

#include <stdint.h>

namespace helper {

// Command tail in the program segment prefix: a length byte, then the text.
extern "C" const uint8_t psp_tail[128];

[[noreturn]] inline void exit_with(uint8_t code) {
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | code)));
  __builtin_unreachable();
}

// Prints a '$'-terminated message on standard output.
inline void print(const char* message) {
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x0900)), "d"(message) : "memory");
}

// Creates (or truncates) a file; returns its handle, or 0 on failure.
inline uint16_t create_file(const char* path) {
  uint16_t ax;
  bool failed;
  asm volatile("int $0x21"
               : "=a"(ax), "=@ccc"(failed)
               : "a"(static_cast<uint16_t>(0x3C00)), "c"(static_cast<uint16_t>(0)), "d"(path)
               : "memory");
  return failed ? 0 : ax;
}

// Writes `count` bytes from segment:offset; true when all were written.
inline bool write_far(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count) {
  uint16_t ax;
  bool failed;
  asm volatile(
      "push %%ds\n\t"
      "mov %[segment], %%ds\n\t"
      "int $0x21\n\t"
      "pop %%ds"
      : "=a"(ax), "=@ccc"(failed)
      : "a"(static_cast<uint16_t>(0x4000)), "b"(handle), "c"(count),
        "d"(offset), [segment] "S"(segment)
      : "memory");
  return !failed && ax == count;
}

inline bool close_file(uint16_t handle) {
  bool failed;
  asm volatile("int $0x21"
               : "=@ccc"(failed)
               : "a"(static_cast<uint16_t>(0x3E00)), "b"(handle)
               : "memory");
  return !failed;
}

inline uint16_t data_segment() {
  uint16_t ds;
  asm("mov %%ds, %0" : "=r"(ds));
  return ds;
}

inline uint8_t video_mode() {
  uint16_t ax;
  asm volatile("int $0x10" : "=a"(ax) : "a"(static_cast<uint16_t>(0x0F00)) : "bx");
  return static_cast<uint8_t>(ax);
}

// Page 0 of the text screen buffer of the current mode.
inline uint16_t screen_segment() { return video_mode() == 7 ? 0xB000 : 0xB800; }

}  // namespace helper

// Entry: the stack pointer's upper half is whatever DOS left there, and
// g++ -m16 code addresses the stack through ESP.
#define HELPER_ENTRY(function)       \
  asm(".pushsection .start,\"ax\"\n" \
      ".globl start\n"               \
      "start:\n"                     \
      "  movzwl %sp, %esp\n"         \
      "  jmp " #function             \
      "\n"                           \
      ".popsection")
