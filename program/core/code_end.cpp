// The CR LF that ends the code region. It gives the first line of the text
// a line end in front of it, which the backward line searches stop at.
asm(".pushsection .code_end, \"a\"\n"
    "  .byte 0x0D, 0x0A\n"
    ".popsection\n");
