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

  /DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) *(.fini_array*) *(.dtors*) *(.discard.*) }
}

ASSERT(SIZEOF(.constructors) == 0, "global constructors are not allowed")
/* Each region where program/core/image_layout.h puts it (layout_*, from
   program/core/layout_symbols.cpp). A region that grew or shrank, such as
   the key tables after a new key, is mended in that header. */
ASSERT(image_base == 0x100, "the image starts at offset 0x100")
ASSERT(settings_region == layout_settings, "settings block: not at the offset that the sizes in program/core/image_layout.h give")
ASSERT(bottom_bar_region == layout_bottom_bar, "bottom bar text: not at the offset that the sizes in program/core/image_layout.h give")
ASSERT(reserved_region == layout_reserved, "reserved bytes: not at the offset that the sizes in program/core/image_layout.h give")
ASSERT(help_region == layout_help, "help window: not at the offset that the sizes in program/core/image_layout.h give")
ASSERT(exists_region == layout_exists, "exists window: not at the offset that the sizes in program/core/image_layout.h give")
ASSERT(ready_region == layout_ready, "ready window: not at the offset that the sizes in program/core/image_layout.h give")
ASSERT(write_error_region == layout_write_error, "write-error window: not at the offset that the sizes in program/core/image_layout.h give")
ASSERT(not_found_region == layout_not_found, "not-found window: not at the offset that the sizes in program/core/image_layout.h give")
ASSERT(printer_region == layout_printer, "printer window: not at the offset that the sizes in program/core/image_layout.h give")
ASSERT(key_tables_region == layout_ascii_keys && ascii_keys == layout_ascii_keys, "key tables: not at the offset that the sizes in program/core/image_layout.h give")
ASSERT(ascii_handlers == layout_ascii_handlers, "ascii_keys: not as many keys as ascii_key_entries in program/core/image_layout.h")
ASSERT(scan_keys == layout_scan_keys, "ascii_handlers: not as many entries as ascii_key_entries in program/core/image_layout.h")
ASSERT(scan_key_count == layout_scan_key_count, "scan_keys: not as many keys as scan_key_entries in program/core/image_layout.h")
ASSERT(scan_handlers == layout_scan_handlers, "scan_key_count: not one byte")
ASSERT(code_region == layout_code, "scan_handlers: not as many entries as scan_key_entries in program/core/image_layout.h")
ASSERT(text_start < 0xF000, "the code leaves room for the text")
