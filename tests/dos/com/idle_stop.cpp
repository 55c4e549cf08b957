// IDLE.COM: stays resident and ends the next program at the moment it asks
// for a key that is not there, with exit code 0xEE, so that the screen
// dumper shows what it was waiting on (a window, a question, the frame).
// It watches the DOS key calls (functions 01h, 07h, 08h and 0Bh) and the
// BIOS key reads (INT 16h functions 00h and 10h); a status query with keys
// waiting, or any other call, goes on to the previous handler. It acts once.
// With two hex digits in its command tail, a scan code, it waits instead
// for that key to come first in the buffer: a program driven by the mouse
// asks for keys all the time, so the host types that key once it is done.
#include "tests/dos/com/dos_services.h"

extern "C" {
extern const uint8_t image_end[];
extern uint16_t old_int21[2];
extern uint16_t old_int16[2];
extern uint8_t stop_scan;
void dos_hook();
void bios_key_hook();
}

// Interrupt handlers: plain 16-bit code, entered with any DS and SS.
asm(".pushsection .text.idle_hooks,\"ax\"\n"
    ".code16\n"
    "armed: .byte 1\n"
    ".balign 2\n"
    ".globl old_int21\n"
    "old_int21: .word 0, 0\n"
    ".globl old_int16\n"
    "old_int16: .word 0, 0\n"
    ".globl stop_scan\n"
    "stop_scan: .byte 0\n"
    // ZF set when the program must stop: with no stop key, when the BIOS
    // keyboard buffer is empty (head == tail); else when the key at its
    // head has the stop key's scan code.
    "must_stop:\n"
    "  push %ds\n"
    "  push %ax\n"
    "  push %bx\n"
    "  mov $0x40, %ax\n"
    "  mov %ax, %ds\n"
    "  mov 0x1A, %bx\n"
    "  mov %cs:stop_scan, %al\n"
    "  cmp 0x1C, %bx\n"
    "  je 3f\n"
    "  test %al, %al\n"
    "  jz 5f\n"
    "  cmp 1(%bx), %al\n"
    "  jmp 4f\n"
    "3:\n"
    "  test %al, %al\n"
    "  jmp 4f\n"
    "5:\n"
    "  cmp $1, %al\n"
    "4:\n"
    "  pop %bx\n"
    "  pop %ax\n"
    "  pop %ds\n"
    "  ret\n"
    "stop_program:\n"
    "  movb $0, %cs:armed\n"
    "  mov $0x4CEE, %ax\n"
    "  pushf\n"
    "  lcall *%cs:old_int21\n"
    ".globl dos_hook\n"
    "dos_hook:\n"
    "  cmpb $0, %cs:armed\n"
    "  je 1f\n"
    "  cmp $0x01, %ah\n"
    "  je 2f\n"
    "  cmp $0x07, %ah\n"
    "  je 2f\n"
    "  cmp $0x08, %ah\n"
    "  je 2f\n"
    "  cmp $0x0B, %ah\n"
    "  jne 1f\n"
    "2:\n"
    "  call must_stop\n"
    "  je stop_program\n"
    "1:\n"
    "  ljmp *%cs:old_int21\n"
    ".globl bios_key_hook\n"
    "bios_key_hook:\n"
    "  cmpb $0, %cs:armed\n"
    "  je 1f\n"
    "  cmp $0x00, %ah\n"
    "  je 2f\n"
    "  cmp $0x10, %ah\n"
    "  jne 1f\n"
    "2:\n"
    "  call must_stop\n"
    "  je stop_program\n"
    "1:\n"
    "  ljmp *%cs:old_int16\n"
    ".code16gcc\n"
    ".popsection");

extern "C" [[noreturn]] void install_idle_stop() {
  int digits;
  const uint16_t scan = helper::tail_hex(digits);
  if (digits != 0 && digits != 2) {
    helper::print("IDLE: the stop key is two hex digits\r\n$");
    helper::exit_with(2);
  }
  stop_scan = static_cast<uint8_t>(scan);
  helper::hook(0x21, dos_hook, old_int21);
  helper::hook(0x16, bios_key_hook, old_int16);
  helper::stay_resident(image_end);
}

HELPER_ENTRY(install_idle_stop);
