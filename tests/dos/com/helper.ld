/* Flat COM image of a test helper: DOS loads it at offset 0x100 of a
   segment whose first 256 bytes are the program segment prefix. */
OUTPUT_FORMAT(elf32-i386)
ENTRY(start)
SECTIONS {
  psp_tail = 0x80;
  . = 0x100;
  .text : { KEEP(*(.start)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  /* The image carries no zero-filled data: DOS does not clear the segment. */
  .bss : { *(.bss .bss.*) *(COMMON) }
  ASSERT(SIZEOF(.bss) == 0, "helpers must not rely on zero-initialised data")
  image_end = .;
  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
