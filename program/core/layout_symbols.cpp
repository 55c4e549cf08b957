// The offsets of image_layout.h as absolute symbols, for the checks at the
// end of image.ld: each region must begin where that header puts it. The
// function only carries the asm that takes the offsets as operands; it
// lies in a section that the link discards, so no byte of it reaches the
// image.
#include "program/core/image_layout.h"

namespace {

namespace image = mirald::image;

constexpr uint16_t at(uint16_t image_offset) { return image::load_offset + image_offset; }

[[gnu::used, gnu::section(".discard.layout")]] void layout_symbols() {
  asm(".irp name, settings, bottom_bar, reserved, help, exists, ready, write_error, not_found, "
      "printer, ascii_keys, ascii_handlers, scan_keys, scan_key_count, scan_handlers, code\n"
      "  .globl layout_\\name\n"
      ".endr\n"
      "  .set layout_settings, %c0\n"
      "  .set layout_bottom_bar, %c1\n"
      "  .set layout_reserved, %c2\n"
      "  .set layout_help, %c3\n"
      "  .set layout_exists, %c4\n"
      "  .set layout_ready, %c5\n"
      "  .set layout_write_error, %c6\n"
      "  .set layout_not_found, %c7\n"
      "  .set layout_printer, %c8\n"
      "  .set layout_ascii_keys, %c9\n"
      "  .set layout_ascii_handlers, %c10\n"
      "  .set layout_scan_keys, %c11\n"
      "  .set layout_scan_key_count, %c12\n"
      "  .set layout_scan_handlers, %c13\n"
      "  .set layout_code, %c14\n" ::"i"(at(image::settings)),
      "i"(at(image::bottom_bar_text)), "i"(at(image::reserved)), "i"(at(image::help_window)),
      "i"(at(image::exists_window)), "i"(at(image::ready_window)),
      "i"(at(image::write_error_window)), "i"(at(image::not_found_window)),
      "i"(at(image::printer_window)), "i"(at(image::ascii_keys)), "i"(at(image::ascii_handlers)),
      "i"(at(image::scan_keys)), "i"(at(image::scan_key_count)), "i"(at(image::scan_handlers)),
      "i"(at(image::code)));
}

}  // namespace
