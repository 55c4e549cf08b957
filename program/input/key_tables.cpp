// The key tables, at their fixed image offsets. Each command entry holds
// the 16-bit address of its routine, so the tables are assembler words: a
// C++ initialiser that truncates an address would need a constructor. The
// asm sits in a function only to take the key counts of image_layout.h as
// operands; the function lies in a section that the link discards, and
// the tables in their own.
#include "program/core/image_layout.h"

namespace {

[[gnu::used, gnu::section(".discard.key_tables")]] void key_tables() {
  asm(".pushsection .key_tables, \"a\"\n"
      ".globl ascii_keys, ascii_handlers, scan_keys, scan_key_count, scan_handlers\n"
      "ascii_keys:\n"
      "  .byte 0x0D, 0x20, 0x1B, 0x51, 0x44, 0x55, 0x3F, 0x48, 0x2F\n"  // Enter Space ESC Q D U ? H
                                                                        // /
      "  .byte 0x52, 0x4C, 0x54, 0x50, 0x41, 0x4E, 0x58, 0x42\n"        // R L T P A N X B
      ".if . - ascii_keys - %c[ascii_count]\n"
      "  .error \"ascii_keys: as many keys as ascii_key_entries in program/core/image_layout.h\"\n"
      ".endif\n"
      "ascii_handlers:\n"
      "  .word no_command, no_command, exit_clear, exit_clear, no_command\n"
      "  .word no_command, show_help, show_help, no_command, no_command\n"
      "  .word no_command, no_command, step_line_up, no_command, step_line_down\n"
      "  .word no_command, no_command\n"
      ".if . - ascii_handlers - 2 * %c[ascii_count]\n"
      "  .error \"ascii_handlers: one for each of the ascii_keys\"\n"
      ".endif\n"
      "scan_keys:\n"
      "  .byte 0x48, 0x50, 0x49, 0x51, 0x47\n"              // Up Down PgUp PgDn Home
      "  .byte 0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41\n"  // F1 to F7
      "  .byte 0x42, 0x43, 0x44, 0x4F, 0x77, 0x84, 0x76\n"  // F8 F9 F10 End ^Home ^PgUp ^PgDn
      ".if . - scan_keys - %c[scan_count]\n"
      "  .error \"scan_keys: as many keys as scan_key_entries in program/core/image_layout.h\"\n"
      ".endif\n"
      "scan_key_count:\n"
      "  .byte %c[scan_count]\n"
      "scan_handlers:\n"
      "  .word step_line_up, step_line_down, page_up, page_down, go_top\n"
      "  .word show_help, extract_text, save_colours, print_text, next_bar_fg\n"
      "  .word next_bar_bg, next_text_fg, next_text_bg, redraw_bars, exit_keep\n"
      "  .word go_end, go_top, go_top, go_end\n"
      ".if . - scan_handlers - 2 * %c[scan_count]\n"
      "  .error \"scan_handlers: one for each of the scan_keys\"\n"
      ".endif\n"
      ".popsection\n" ::[ascii_count] "i"(mirald::image::ascii_key_entries),
      [scan_count] "i"(mirald::image::scan_key_entries));
}

}  // namespace
