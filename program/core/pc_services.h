// The program's only way to the PC: one inline function per DOS, BIOS and
// mouse service that it uses, with the registers of each published
// interface. Compiled code keeps DS = ES = SS; nothing here changes them.
#pragma once

#include <stdint.h>

// ---- MS-DOS (INT 21h) ----

// 0Bh: standard-input status. Non-zero when a key is waiting; DOS tests
// for Ctrl-C and Ctrl-Break here.
static inline uint8_t dos_input_status() {
  uint16_t ax;
  asm volatile("int $0x21" : "=a"(ax) : "a"((uint16_t)0x0B00) : "memory");
  return (uint8_t)ax;
}

// 08h: character input without echo; waits, and DOS tests for Ctrl-C.
static inline uint8_t dos_read_char() {
  uint16_t ax;
  asm volatile("int $0x21" : "=a"(ax) : "a"((uint16_t)0x0800) : "memory");
  return (uint8_t)ax;
}

// 19h: current drive, 0 for A.
static inline uint8_t dos_current_drive() {
  uint16_t ax;
  asm volatile("int $0x21" : "=a"(ax) : "a"((uint16_t)0x1900));
  return (uint8_t)ax;
}

// 3Ch: create or truncate a file with attributes CX. Carry set on failure.
static inline bool dos_create(const char* path, uint16_t* handle) {
  bool failed;
  asm volatile("int $0x21"
               : "=@ccc"(failed), "=a"(*handle)
               : "a"((uint16_t)0x3C00), "c"((uint16_t)0), "d"(path)
               : "memory");
  return !failed;
}

// 3Dh: open a file; mode 0 read, 1 write.
static inline bool dos_open(const char* path, uint8_t mode, uint16_t* handle) {
  bool failed;
  asm volatile("int $0x21"
               : "=@ccc"(failed), "=a"(*handle)
               : "a"((uint16_t)(0x3D00 | mode)), "d"(path)
               : "memory");
  return !failed;
}

// 3Eh: close a handle.
static inline void dos_close(uint16_t handle) {
  asm volatile("int $0x21" ::"a"((uint16_t)0x3E00), "b"(handle) : "memory");
}

// 40h: write CX bytes from DS:DX. False on carry; AX = bytes written.
static inline bool dos_write(uint16_t handle, const void* data, uint16_t count, uint16_t* written) {
  bool failed;
  asm volatile("int $0x21"
               : "=@ccc"(failed), "=a"(*written)
               : "a"((uint16_t)0x4000), "b"(handle), "c"(count), "d"(data)
               : "memory");
  return !failed;
}

// 41h: delete a file.
static inline void dos_delete(const char* path) {
  asm volatile("int $0x21" ::"a"((uint16_t)0x4100), "d"(path) : "memory");
}

// 42h, AL = 0: move the file pointer to CX:DX from the start.
static inline void dos_seek(uint16_t handle, uint16_t offset) {
  asm volatile("int $0x21" ::"a"((uint16_t)0x4200), "b"(handle), "c"((uint16_t)0), "d"(offset)
               : "memory");
}

// INT 20h: terminate; needs CS = the PSP's segment, as in every COM program.
[[noreturn]] static inline void dos_terminate() {
  asm volatile("int $0x20");
  __builtin_unreachable();
}

// ---- BIOS video (INT 10h) ----

// 02h: cursor to DH = row, DL = column on page BH = 0.
static inline void bios_set_cursor(uint16_t row_column) {
  asm volatile("int $0x10" ::"a"((uint16_t)0x0200), "b"((uint16_t)0), "d"(row_column));
}

// 06h, AL = 0: blank rows 0-24, columns 0-79 in attribute BH.
static inline void bios_clear_screen(uint8_t attr) {
  asm volatile("int $0x10" ::"a"((uint16_t)0x0600), "b"((uint16_t)(attr << 8)), "c"((uint16_t)0),
               "d"((uint16_t)0x184F));
}

// 08h: character and attribute under the cursor of page 0; AH = attribute.
static inline uint8_t bios_attr_at_cursor() {
  uint16_t ax;
  asm volatile("int $0x10" : "=a"(ax) : "a"((uint16_t)0x0800), "b"((uint16_t)0));
  return (uint8_t)(ax >> 8);
}

// 0Bh: colour palette; BH = 0 sets the border (background) colour to BL.
static inline void bios_set_palette(uint8_t bh, uint8_t bl) {
  asm volatile("int $0x10" ::"a"((uint16_t)0x0B00), "b"((uint16_t)(bh << 8 | bl)));
}

// 0Fh: current video mode in AL; 7 is the monochrome text mode.
static inline uint8_t bios_video_mode() {
  uint16_t ax;
  asm volatile("int $0x10" : "=a"(ax) : "a"((uint16_t)0x0F00) : "ebx");
  return (uint8_t)ax;
}

// ---- BIOS keyboard (INT 16h) ----

// 00h: waits for a keystroke and removes it; AL = character, AH = scan code.
static inline uint16_t bios_read_key() {
  uint16_t ax;
  asm volatile("int $0x16" : "=a"(ax) : "a"((uint16_t)0x0000) : "memory");
  return ax;
}

// 01h: zero flag clear when a keystroke is waiting (it stays in the buffer).
static inline bool bios_key_waiting() {
  bool none;
  asm volatile("int $0x16" : "=@ccz"(none) : "a"((uint16_t)0x0100) : "memory");
  return !none;
}

// ---- BIOS printer (INT 17h), DX = 0: the first parallel port ----

// 02h: status in AH; 0x10 means selected.
static inline uint8_t bios_printer_status() {
  uint16_t ax;
  asm volatile("int $0x17" : "=a"(ax) : "a"((uint16_t)0x0200), "d"((uint16_t)0));
  return (uint8_t)(ax >> 8);
}

// 00h: print AL; AH = status after the byte.
static inline uint8_t bios_print_char(uint8_t ch) {
  uint16_t ax;
  asm volatile("int $0x17" : "=a"(ax) : "a"((uint16_t)ch), "d"((uint16_t)0));
  return (uint8_t)(ax >> 8);
}

// ---- Mouse driver (INT 33h) ----

// 21h: software reset. AX stays 0x21 when no driver answers.
static inline uint16_t mouse_reset() {
  uint16_t ax;
  asm volatile("int $0x33" : "=a"(ax) : "a"((uint16_t)0x21) : "ebx");
  return ax;
}

// 04h: pointer to (CX, DX), in units of 8 per cell.
static inline void mouse_set_position(uint16_t x, uint16_t y) {
  asm volatile("int $0x33" ::"a"((uint16_t)0x04), "c"(x), "d"(y));
}

// 03h: BX = buttons held (1 left, 2 right, 4 middle), DX = vertical position.
static inline uint16_t mouse_status(uint16_t* y) {
  uint16_t ax, bx, cx;
  asm volatile("int $0x33" : "=a"(ax), "=b"(bx), "=c"(cx), "=d"(*y) : "a"((uint16_t)0x03));
  return bx;
}

// 06h: releases of button BX (0 left, 1 right, 2 middle) since its last query.
static inline uint16_t mouse_releases(uint16_t button) {
  uint16_t ax, bx, cx, dx;
  asm volatile("int $0x33"
               : "=a"(ax), "=b"(bx), "=c"(cx), "=d"(dx)
               : "a"((uint16_t)0x06), "b"(button));
  return bx;
}
