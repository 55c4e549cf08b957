// Framed pop-up windows with their shadow, drawn straight over the text
// rows. Nothing is saved: the next repaint of the text covers them.
#include "program/core/commands.h"
#include "program/core/image_layout.h"
#include "program/core/pc_services.h"
#include "program/core/screen.h"

namespace image = mirald::image;

namespace {

constexpr uint8_t shadow_attr = 0x07;  // light grey on black
constexpr uint16_t middle_button = 2;
constexpr uint16_t answer_cell = 10 * row_bytes + 50 * 2;

}  // namespace

// SI reads the text, ES:DI writes cells with the attribute in AH, BX is
// the row being drawn and BP the row just below the window. The shadow to
// the right of a row is laid while the row above it is drawn.
void show_window(const Window& window) {
  uint16_t text = window.text, row = window.start, end = window.end, width = window.width;
  uint16_t attr = (uint16_t)((uint8_t)*at(image::load_offset + window.attr_field) << 8);
  asm volatile(
      "  pushw %%es\n"
      "  movw %[segment], %%es\n"
      "  movw %%di, %%bp\n"
      ".Lrow%=:\n"
      "  movw %%bx, %%di\n"
      "  movw %%dx, %%cx\n"
      ".Lcell%=:\n"
      "  lodsb\n"
      "  stosw\n"
      "  loop .Lcell%=\n"
      "  addw %[row_bytes], %%bx\n"
      "  cmpw %%bp, %%bx\n"
      "  je .Lbottom%=\n"
      "  movb %[shadow], %%es:%c[row_bytes]+1(%%di)\n"
      "  movb %[shadow], %%es:%c[row_bytes]+3(%%di)\n"
      "  jmp .Lrow%=\n"
      ".Lbottom%=:\n"
      // Below the window, two cells to the right, as wide as it.
      "  leaw 5(%%bp), %%di\n"
      "  movw %%dx, %%cx\n"
      "  movb %[shadow], %%al\n"
      ".Lshade%=:\n"
      "  stosb\n"
      "  incw %%di\n"
      "  loop .Lshade%=\n"
      "  popw %%es\n"
      : "+S"(text), "+b"(row), "+D"(end), "+a"(attr)
      : "d"(width), [segment] "rm"(settings.video_segment), [row_bytes] "i"(row_bytes),
        [shadow] "i"(shadow_attr)
      : "ecx", "ebp", "memory");
}

void wait_key_or_click() {
  if (settings.mouse_present == 1) {
    for (;;) {
      if (mouse_releases(middle_button) == 1) return;
      if (dos_input_status()) break;
    }
  }
  bios_read_key();
}

void echo_answer(char letter) {
  use_screen();
  put_cell(answer_cell, cell(letter, settings.window_attr));
  hide_cursor();
}
