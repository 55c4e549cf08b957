// The program's only way to the PC: one inline function per DOS, BIOS and
// mouse service that it uses. Each tells the compiler every register the
// service hands back or may change, or the compiler keeps values in them
// across the call:
// - AX selects the function and is taken as changed by every call, both
//   halves, whatever half the answer comes in;
// - the flags are changed by every call (GCC assumes so on x86);
// - INT 10h also changes BP, SI and DI: the original IBM PC BIOS and others
//   destroy BP when scrolling (and so when a teletype write scrolls), and
//   clone BIOSes are known not to keep SI or DI, which is why DOS kernels
//   save all three around their own INT 10h calls. (A Trident SVGA BIOS
//   also clears DS when scrolling, in SVGA graphics modes only.)
// DS = ES = SS hold the program's segment and no service changes them; FS
// and GS are not kept by any, which the drawing code allows for.
// Function numbers go into AH alone where AL carries nothing, two bytes
// where loading all of EAX takes six.
#pragma once

#include <stdint.h>

#define MIRALD_INT10_CLOBBERS "ebp", "esi", "edi"

// ---- MS-DOS (INT 21h) ----

// 0Bh: standard-input status. Non-zero when a key is waiting; DOS tests
// for Ctrl-C and Ctrl-Break here.
static inline uint8_t dos_input_status() {
  uint16_t ax;
  asm volatile("movb $0x0B, %%ah\n\tint $0x21" : "=a"(ax) : : "memory");
  return (uint8_t)ax;
}

// 08h: character input without echo; waits, and DOS tests for Ctrl-C.
static inline uint8_t dos_read_char() {
  uint16_t ax;
  asm volatile("movb $0x08, %%ah\n\tint $0x21" : "=a"(ax) : : "memory");
  return (uint8_t)ax;
}

// 19h: current drive, 0 for A.
static inline uint8_t dos_current_drive() {
  uint16_t ax;
  asm volatile("movb $0x19, %%ah\n\tint $0x21" : "=a"(ax));
  return (uint8_t)ax;
}

// 3Ch: create or truncate a plain file. Carry set on failure, AX = the
// handle or an error code.
static inline bool dos_create(const char* path, uint16_t* handle) {
  bool failed;
  asm volatile("movb $0x3C, %%ah\n\tint $0x21"
               : "=@ccc"(failed), "=a"(*handle)
               : "c"((uint16_t)0), "d"(path)
               : "memory");
  return !failed;
}

// 3Dh: open a file; mode 0 read, 1 write, 2 both.
static inline bool dos_open(const char* path, uint8_t mode, uint16_t* handle) {
  bool failed;
  asm volatile("movb $0x3D, %%ah\n\tint $0x21"
               : "=@ccc"(failed), "=a"(*handle)
               : "a"(mode), "d"(path)
               : "memory");
  return !failed;
}

// 3Eh: close a handle; AX = an error code on failure.
static inline void dos_close(uint16_t handle) {
  uint16_t ax;
  asm volatile("movb $0x3E, %%ah\n\tint $0x21" : "=a"(ax) : "b"(handle) : "memory");
}

// 3Fh: read up to CX bytes to DS:DX. Carry set on failure; AX = bytes read,
// 0 at the end of the file.
static inline bool dos_read(uint16_t handle, void* data, uint16_t count, uint16_t* got) {
  bool failed;
  asm volatile("movb $0x3F, %%ah\n\tint $0x21"
               : "=@ccc"(failed), "=a"(*got)
               : "b"(handle), "c"(count), "d"(data)
               : "memory");
  return !failed;
}

// 40h: write CX bytes from DS:DX. Carry set on failure; AX = bytes written.
static inline bool dos_write(uint16_t handle, const void* data, uint16_t count, uint16_t* written) {
  bool failed;
  asm volatile("movb $0x40, %%ah\n\tint $0x21"
               : "=@ccc"(failed), "=a"(*written)
               : "b"(handle), "c"(count), "d"(data)
               : "memory");
  return !failed;
}

// 41h: delete a file; AX = an error code on failure.
static inline void dos_delete(const char* path) {
  uint16_t ax;
  asm volatile("movb $0x41, %%ah\n\tint $0x21" : "=a"(ax) : "d"(path) : "memory");
}

// 42h, AL = 0: move the file pointer to CX:DX from the start. DX:AX = the
// new position, or AX = an error code.
static inline void dos_seek(uint16_t handle, uint16_t offset) {
  uint16_t ax, dx;
  asm volatile("movw $0x4200, %%ax\n\tint $0x21"
               : "=a"(ax), "=d"(dx)
               : "b"(handle), "c"((uint16_t)0), "d"(offset)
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
  uint16_t ax;
  asm volatile("movb $0x02, %%ah\n\tint $0x10"
               : "=a"(ax)
               : "b"((uint16_t)0), "d"(row_column)
               : MIRALD_INT10_CLOBBERS);
}

// 06h, AL = 0: blank rows 0-24, columns 0-79 in attribute BH.
static inline void bios_clear_screen(uint8_t attr) {
  uint16_t ax;
  asm volatile("movw $0x0600, %%ax\n\tint $0x10"
               : "=a"(ax)
               : "b"((uint16_t)(attr << 8)), "c"((uint16_t)0), "d"((uint16_t)0x184F)
               : MIRALD_INT10_CLOBBERS);
}

// 08h: character and attribute under the cursor of page 0; AH = attribute.
static inline uint8_t bios_attr_at_cursor() {
  uint16_t ax;
  asm volatile("movb $0x08, %%ah\n\tint $0x10"
               : "=a"(ax)
               : "b"((uint16_t)0)
               : MIRALD_INT10_CLOBBERS);
  return (uint8_t)(ax >> 8);
}

// 0Bh: colour palette; BH = 0 sets the border (background) colour to BL.
static inline void bios_set_palette(uint8_t bh, uint8_t bl) {
  uint16_t ax;
  asm volatile("movb $0x0B, %%ah\n\tint $0x10"
               : "=a"(ax)
               : "b"((uint16_t)(bh << 8 | bl))
               : MIRALD_INT10_CLOBBERS);
}

// 0Fh: current video mode in AL (7 is the monochrome text mode), columns
// in AH, active page in BH.
static inline uint8_t bios_video_mode() {
  uint16_t ax, bx;
  asm volatile("movb $0x0F, %%ah\n\tint $0x10" : "=a"(ax), "=b"(bx) : : MIRALD_INT10_CLOBBERS);
  return (uint8_t)ax;
}

// ---- BIOS keyboard (INT 16h) ----

// 00h: waits for a keystroke and removes it; AL = character, AH = scan code.
static inline uint16_t bios_read_key() {
  uint16_t ax;
  asm volatile("movb $0x00, %%ah\n\tint $0x16" : "=a"(ax) : : "memory");
  return ax;
}

// 01h: zero flag clear when a keystroke is waiting (it stays in the buffer),
// and then AX = that keystroke.
static inline bool bios_key_waiting() {
  bool none;
  uint16_t ax;
  asm volatile("movb $0x01, %%ah\n\tint $0x16" : "=@ccz"(none), "=a"(ax) : : "memory");
  return !none;
}

// ---- BIOS printer (INT 17h), DX = 0: the first parallel port ----

// 02h: status in AH; 0x10 means selected.
static inline uint8_t bios_printer_status() {
  uint16_t ax;
  asm volatile("movb $0x02, %%ah\n\tint $0x17" : "=a"(ax) : "d"((uint16_t)0));
  return (uint8_t)(ax >> 8);
}

// 00h: print AL; AH = status after the byte.
static inline uint8_t bios_print_char(uint8_t ch) {
  uint16_t ax;
  asm volatile("movb $0x00, %%ah\n\tint $0x17" : "=a"(ax) : "a"(ch), "d"((uint16_t)0));
  return (uint8_t)(ax >> 8);
}

// ---- Mouse driver (INT 33h) ----

// 21h: software reset; AX stays 0x21 when no driver answers, BX = buttons.
static inline uint16_t mouse_reset() {
  uint16_t ax, bx;
  asm volatile("movw $0x21, %%ax\n\tint $0x33" : "=a"(ax), "=b"(bx));
  return ax;
}

// 04h: pointer to (CX, DX), in units of 8 per cell.
static inline void mouse_set_position(uint16_t x, uint16_t y) {
  uint16_t ax;
  asm volatile("movw $0x04, %%ax\n\tint $0x33" : "=a"(ax) : "c"(x), "d"(y));
}

// 03h: BX = buttons held (1 left, 2 right, 4 middle), CX = horizontal and
// DX = vertical position.
static inline uint16_t mouse_status(uint16_t* y) {
  uint16_t ax, bx, cx;
  asm volatile("movw $0x03, %%ax\n\tint $0x33" : "=a"(ax), "=b"(bx), "=c"(cx), "=d"(*y));
  return bx;
}

// 06h: BX = releases of button BX (0 left, 1 right, 2 middle) since its last
// query; AX = buttons held, CX and DX = the position of the last release.
static inline uint16_t mouse_releases(uint16_t button) {
  uint16_t ax, bx, cx, dx;
  asm volatile("movw $0x06, %%ax\n\tint $0x33"
               : "=a"(ax), "=b"(bx), "=c"(cx), "=d"(dx)
               : "b"(button));
  return bx;
}

#undef MIRALD_INT10_CLOBBERS
