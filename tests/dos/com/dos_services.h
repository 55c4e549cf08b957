// The few DOS and BIOS calls that the test helpers make, for real-mode code
// built with g++ -m16 (DS = ES = SS = the COM segment). As in the
// program's own wrappers, each tells the compiler every register that the
// call hands back or may change: AX always, and BP, SI and DI for INT 10h,
// which some BIOSes destroy.
#pragma once

#include <stdint.h>

#define HELPER_INT10_CLOBBERS "ebp", "esi", "edi"

namespace helper {

// Command tail in the program segment prefix: a length byte, then the text.
extern "C" const uint8_t psp_tail[128];

[[noreturn]] inline void exit_with(uint8_t code) {
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | code)));
  __builtin_unreachable();
}

// Prints a '$'-terminated message on standard output.
inline void print(const char* message) {
  uint16_t ax = 0x0900;  // AL comes back as '$'
  asm volatile("int $0x21" : "+a"(ax) : "d"(message) : "memory");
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
      "pushw %%ds\n\t"
      "mov %[segment], %%ds\n\t"
      "int $0x21\n\t"
      "popw %%ds"
      : "=a"(ax), "=@ccc"(failed)
      : "a"(static_cast<uint16_t>(0x4000)), "b"(handle), "c"(count),
        "d"(offset), [segment] "S"(segment)
      : "memory");
  return !failed && ax == count;
}

// AX holds an error code on failure and is not kept on success.
inline bool close_file(uint16_t handle) {
  uint16_t ax = 0x3E00;
  bool failed;
  asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed) : "b"(handle) : "memory");
  return !failed;
}

inline uint16_t data_segment() {
  uint16_t ds;
  asm("mov %%ds, %0" : "=r"(ds));
  return ds;
}

// AL = the mode, AH = the columns, BH = the page.
inline uint8_t video_mode() {
  uint16_t ax = 0x0F00;
  uint16_t bx;
  asm volatile("int $0x10" : "+a"(ax), "=b"(bx) : : HELPER_INT10_CLOBBERS);
  return static_cast<uint8_t>(ax);
}

// The cursor of page 0: DH = row, DL = column; CX = its shape.
inline uint16_t cursor_position() {
  uint16_t ax = 0x0300, cx, dx;
  asm volatile("int $0x10" : "+a"(ax), "=c"(cx), "=d"(dx) : "b"(0) : HELPER_INT10_CLOBBERS);
  return dx;
}

// The cursor of page 0 to DH = row, DL = column.
inline void set_cursor(uint16_t row_column) {
  uint16_t ax = 0x0200;
  asm volatile("int $0x10" : "+a"(ax) : "b"(0), "d"(row_column) : HELPER_INT10_CLOBBERS);
}

// Page 0 of the text screen buffer of the current mode.
inline uint16_t screen_segment() { return video_mode() == 7 ? 0xB000 : 0xB800; }

// Writes one character and attribute word at segment:offset.
inline void put_cell(uint16_t segment, uint16_t offset, uint16_t cell) {
  asm volatile(
      "pushw %%es\n\t"
      "mov %[segment], %%es\n\t"
      "movw %[cell], %%es:(%[offset])\n\t"
      "popw %%es"
      :
      : [segment] "r"(segment), [offset] "b"(offset), [cell] "r"(cell)
      : "memory");
}

// Waits for a key through the BIOS (INT 16h 00h): the scan code over the character.
inline uint16_t read_key() {
  uint16_t ax;
  asm volatile("int $0x16" : "=a"(ax) : "a"(static_cast<uint16_t>(0)));
  return ax;
}

// Points `vector` at `handler` (in this segment), keeping the old vector
// as offset then segment for the handler to chain to.
inline void hook(uint8_t vector, void (*handler)(), uint16_t (&old)[2]) {
  uint16_t es, bx;
  asm volatile(
      "pushw %%es\n\t"
      "int $0x21\n\t"
      "mov %%es, %0\n\t"
      "popw %%es"
      : "=r"(es), "=b"(bx)
      : "a"(static_cast<uint16_t>(0x3500 | vector)));
  old[0] = bx;
  old[1] = es;
  asm volatile("int $0x21"
               :
               : "a"(static_cast<uint16_t>(0x2500 | vector)),
                 "d"(static_cast<uint16_t>(reinterpret_cast<uintptr_t>(handler)))
               : "memory");
}

// The value of a hex digit, or -1.
inline int hex_value(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  c |= 0x20;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The command tail's hex digits as one number; `digits` gets their count.
inline uint16_t tail_hex(int& digits) {
  uint16_t value = 0;
  digits = 0;
  for (uint8_t i = 1; i <= psp_tail[0] && i < sizeof psp_tail; ++i) {
    const int digit = hex_value(psp_tail[i]);
    if (digit < 0) continue;
    value = static_cast<uint16_t>(value << 4 | digit);
    ++digits;
  }
  return value;
}

// Stays resident with the program segment prefix and the whole image,
// which ends at `image_end`.
[[noreturn]] inline void stay_resident(const uint8_t* image_end) {
  const auto paragraphs = static_cast<uint16_t>((reinterpret_cast<uintptr_t>(image_end) + 15) / 16);
  asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x3100)), "d"(paragraphs));
  __builtin_unreachable();
}

}  // namespace helper

#undef HELPER_INT10_CLOBBERS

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
