// The first bytes of the image: a near jump to the start-up code. That code
// is compiled for a 386, so the entry first makes sure it runs on one, in
// instructions that an 8086 runs too: bits 12-15 of FLAGS always read as
// set on an 8086 or 8088 (and 80186), always as clear on an 80286 in real
// mode, and a 386 lets bits 12-14 be set and keeps bit 15 clear. Below a
// 386 a message goes out through DOS and the program ends with exit code 1,
// before it has touched the screen or any file.
// On a 386 the entry then clears the upper half of ESP, since the compiled
// code addresses the stack through ESP and DOS set only SP.
#include "program/core/window_text.h"

extern "C" [[gnu::used]] constinit const auto too_old_cpu_message =
    window_text("MIRALD nécessite un processeur 80386 ou plus récent.\r\n$");

asm(".pushsection .entry, \"ax\"\n"
    "  .byte 0xE9\n"  // near jump, 16-bit displacement from the next byte
    "  .word entry - . - 2\n"
    ".popsection\n"
    ".pushsection .text.entry, \"ax\"\n"
    ".globl entry\n"
    "entry:\n"
    ".code16\n"
    "  pushf\n"
    "  movw $0x7000, %ax\n"  // try bits 12-14 set, bit 15 clear
    "  pushw %ax\n"
    "  popf\n"
    "  pushf\n"
    "  popw %ax\n"
    "  popf\n"  // the flags as DOS left them
    "  andb $0xF0, %ah\n"
    "  jz .Ltoo_old\n"  // 80286: none set
    "  jns .Lcpu_ok\n"  // 386 or later: bit 15 clear
    ".Ltoo_old:\n"      // 8086: all four set
    "  movw $too_old_cpu_message, %dx\n"
    "  movb $0x09, %ah\n"  // write a string ended by '$'
    "  int $0x21\n"
    "  movw $0x4C01, %ax\n"  // end with exit code 1
    "  int $0x21\n"
    ".Lcpu_ok:\n"
    ".code16gcc\n"
    "  movzwl %sp, %esp\n"
    "  cld\n"  // the string instructions count upwards
    "  jmp start_up\n"
    ".popsection\n");
