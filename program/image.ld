/* The COM image, byte for byte: DOS loads it at offset 0x100 of its
   segment, so every address below is image offset + 0x100. The regions
   before the code sit at fixed offsets that every copy shares. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(entry)

SECTIONS
{
  . = 0x100;
  .image : {
    image_base = .;
    KEEP(*(.entry))
    settings_region = .;
    KEEP(*(.settings))
    bottom_bar_region = .;
    KEEP(*(.bottom_bar_text))
    reserved_region = .;
    KEEP(*(.reserved))
    help_region = .;
    KEEP(*(.help_window))
    exists_region = .;
    KEEP(*(.exists_window))
    ready_region = .;
    KEEP(*(.ready_window))
    write_error_region = .;
    KEEP(*(.write_error_window))
    not_found_region = .;
    KEEP(*(.not_found_window))
    printer_region = .;
    KEEP(*(.printer_window))
    key_tables_region = .;
    KEEP(*(.key_tables))
    code_region = .;
    *(.text.entry)
    *(.text .text.*)
    *(.rodata .rodata.*)
    *(.data .data.*)
    *(.bss .bss.*)
    *(COMMON)
    KEEP(*(.code_end))
    text_start = .;
  }

  /* Nothing may run before start-up: no constructors at all. */
  .constructors : { *(.init_array*) *(.ctors*) *(.preinit_array*) }

  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) *(.dtors*) }
}

ASSERT(SIZEOF(.constructors) == 0, "global constructors are not allowed")
ASSERT(image_base == 0x100, "the image starts at offset 0x100")
ASSERT(settings_region == 0x103, "settings block at image offset 0x003")
ASSERT(bottom_bar_region == 0x142, "bottom bar text at image offset 0x042")
ASSERT(reserved_region == 0x156, "reserved bytes at image offset 0x056")
ASSERT(help_region == 0x177, "help window at image offset 0x077")
ASSERT(exists_region == 0x4D3, "exists window at image offset 0x3D3")
ASSERT(ready_region == 0x54B, "ready window at image offset 0x44B")
ASSERT(write_error_region == 0x5A5, "write-error window at image offset 0x4A5")
ASSERT(not_found_region == 0x5FF, "not-found window at image offset 0x4FF")
ASSERT(printer_region == 0x659, "printer window at image offset 0x559")
ASSERT(key_tables_region == 0x6B3, "key tables at image offset 0x5B3")
ASSERT(code_region == 0x720, "code at image offset 0x620")
ASSERT(ascii_keys == 0x6B3 && ascii_handlers == 0x6C4 && scan_keys == 0x6E6 &&
       scan_key_count == 0x6F9 && scan_handlers == 0x6FA, "key tables in their places")
ASSERT(text_start < 0xF000, "the code leaves room for the text")
