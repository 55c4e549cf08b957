// The first bytes of the image: a near jump to the start-up code, which
// first clears the upper half of ESP, since the compiled code addresses the
// stack through ESP and DOS set only SP.
asm(".pushsection .entry, \"ax\"\n"
    "  .byte 0xE9\n"  // near jump, 16-bit displacement from offset 0x103
    "  .word entry - 0x103\n"
    ".popsection\n"
    ".pushsection .text.entry, \"ax\"\n"
    ".globl entry\n"
    "entry:\n"
    "  movzwl %sp, %esp\n"
    "  cld\n"  // the string instructions count upwards
    "  jmp start_up\n"
    ".popsection\n");
