// PACE.COM: stays resident and tells the host when the next program has
// taken in what the host sent it. The host sends an event, then a marker
// key (the scan code in the command tail, two hex digits). The marker
// reaches the BIOS buffer after the event has reached the mouse driver; at
// the program's next look at the mouse or the keyboard (any INT 33h call,
// INT 21h function 0Bh) this takes the marker out of the buffer, and seven
// looks later, when the program has gone once round any of its loops
// (the idle poll looks six times, a held chord three, the help window's
// wait twice), it creates SYNC.DAT. Exit code 2: a malformed tail.
#include "tests/dos/com/dos_services.h"

extern "C" {
extern const uint8_t image_end[];
extern uint16_t old_int21[2];
extern uint16_t old_int33[2];
extern uint8_t marker_scan;
void pace_dos_hook();
void pace_mouse_hook();
}

// Interrupt handlers: plain 16-bit code, entered with any DS and SS.
asm(".pushsection .text.pace_hooks,\"ax\"\n"
    ".code16\n"
    ".balign 2\n"
    ".globl old_int21\n"
    "old_int21: .word 0, 0\n"
    ".globl old_int33\n"
    "old_int33: .word 0, 0\n"
    ".globl marker_scan\n"
    "marker_scan: .byte 0\n"
    "looks_left: .byte 0\n"  // before SYNC.DAT is due; 0: none is
    "sync_name: .asciz \"SYNC.DAT\"\n"
    // One look of the program: counts down to a due SYNC.DAT, then takes
    // the marker if it heads the buffer. Changes no register.
    "look:\n"
    "  pushf\n"
    "  cmpb $0, %cs:looks_left\n"
    "  je 1f\n"
    "  decb %cs:looks_left\n"
    "  jnz 1f\n"
    "  call write_sync\n"
    "1:\n"
    "  push %ds\n"
    "  push %ax\n"
    "  push %bx\n"
    "  cli\n"
    "  mov $0x40, %ax\n"
    "  mov %ax, %ds\n"
    "  mov 0x1A, %bx\n"
    "  cmp 0x1C, %bx\n"
    "  je 2f\n"
    "  mov %cs:marker_scan, %al\n"
    "  cmp 1(%bx), %al\n"
    "  jne 2f\n"
    "  add $2, %bx\n"
    "  cmp 0x82, %bx\n"
    "  jb 3f\n"
    "  mov 0x80, %bx\n"
    "3:\n"
    "  mov %bx, 0x1A\n"
    "  movb $7, %cs:looks_left\n"
    "2:\n"
    "  pop %bx\n"
    "  pop %ax\n"
    "  pop %ds\n"
    "  popf\n"
    "  ret\n"
    // Creates SYNC.DAT through DOS, which this call has not entered yet.
    "write_sync:\n"
    "  push %ax\n"
    "  push %bx\n"
    "  push %cx\n"
    "  push %dx\n"
    "  push %ds\n"
    "  push %cs\n"
    "  pop %ds\n"
    "  mov $0x3C00, %ax\n"
    "  xor %cx, %cx\n"
    "  mov $sync_name, %dx\n"
    "  pushf\n"
    "  lcall *%cs:old_int21\n"
    "  jc 1f\n"
    "  mov %ax, %bx\n"
    "  mov $0x3E00, %ax\n"
    "  pushf\n"
    "  lcall *%cs:old_int21\n"
    "1:\n"
    "  pop %ds\n"
    "  pop %dx\n"
    "  pop %cx\n"
    "  pop %bx\n"
    "  pop %ax\n"
    "  ret\n"
    // Function 0Bh looks after DOS has answered, so that a marker that
    // comes in meanwhile is taken out, and not said to be waiting.
    ".globl pace_dos_hook\n"
    "pace_dos_hook:\n"
    "  cmp $0x0B, %ah\n"
    "  je 1f\n"
    "  ljmp *%cs:old_int21\n"
    "1:\n"
    "  pushf\n"
    "  lcall *%cs:old_int21\n"
    "  call look\n"
    "  test %al, %al\n"
    "  jz 2f\n"
    "  push %ds\n"
    "  push %bx\n"
    "  mov $0x40, %bx\n"
    "  mov %bx, %ds\n"
    "  mov 0x1A, %bx\n"
    "  cmp 0x1C, %bx\n"
    "  pop %bx\n"
    "  pop %ds\n"
    "  jne 2f\n"
    "  mov $0, %al\n"
    "2:\n"
    "  iret\n"
    ".globl pace_mouse_hook\n"
    "pace_mouse_hook:\n"
    "  call look\n"
    "  ljmp *%cs:old_int33\n"
    ".code16gcc\n"
    ".popsection");

extern "C" [[noreturn]] void install_pace() {
  int digits;
  const uint16_t scan = helper::tail_hex(digits);
  if (digits != 2) {
    helper::print("PACE: the marker key is two hex digits\r\n$");
    helper::exit_with(2);
  }
  marker_scan = static_cast<uint8_t>(scan);
  helper::hook(0x21, pace_dos_hook, old_int21);
  helper::hook(0x33, pace_mouse_hook, old_int33);
  helper::stay_resident(image_end);
}

HELPER_ENTRY(install_pace);
