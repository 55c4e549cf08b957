// F3: the six colour bytes back into the program's own file at offset 3,
// in place, and only when that file is this copy. Nothing is shown, on
// success or failure.
#include "program/core/commands.h"
#include "program/core/image_layout.h"
#include "program/core/pc_services.h"
#include "program/core/settings.h"

namespace {

namespace image = mirald::image;

constexpr uint8_t open_for_reading_and_writing = 2;
constexpr uint16_t chunk = 256;

// Whether the open file is this copy: as long as the running image, its
// text and tail included, and byte for byte the same up to the end of the
// text, but for the settings block, which holds the colours and the fields
// that start-up fills in. The tail is not compared: text preparation may
// have written filler lines over it.
//
// SI is the memory offset of the file byte that comes next, BP the end of
// the text; each chunk is read to DX, compared from DI with CMPSB up to the
// end of the text, and SI then moves on by the whole chunk.
bool is_this_copy(uint16_t handle) {
  char bytes[chunk];
  bool same;
  asm volatile(
      "  movw %[length], %%bp\n"
      "  addw $text_start, %%bp\n"
      "  movw %[image], %%si\n"
      ".Lread%=:\n"
      "  movw %%dx, %%di\n"
      "  movw %[chunk], %%cx\n"
      "  movb $0x3F, %%ah\n"
      "  int $0x21\n"
      "  jc .Lnot%=\n"
      "  movw %%ax, %%cx\n"
      "  jcxz .Lend%=\n"
      "  cmpw %[image], %%si\n"
      "  jne .Llimit%=\n"
      // The first chunk: the jump, then past the settings block.
      "  cmpw %[after_settings], %%cx\n"
      "  jb .Lnot%=\n"
      "  movw %[settings], %%cx\n"
      "  repe cmpsb\n"
      "  jne .Lnot%=\n"
      "  addw %[settings_size], %%si\n"
      "  addw %[settings_size], %%di\n"
      "  movw %%ax, %%cx\n"
      "  subw %[after_settings], %%cx\n"
      ".Llimit%=:\n"
      // No further than the end of the text.
      "  pushw %%ax\n"
      "  movw %%bp, %%ax\n"
      "  subw %%si, %%ax\n"
      "  jae .Lleft%=\n"
      "  xorw %%ax, %%ax\n"
      ".Lleft%=:\n"
      "  cmpw %%ax, %%cx\n"
      "  jbe .Lcount%=\n"
      "  movw %%ax, %%cx\n"
      ".Lcount%=:\n"
      "  popw %%ax\n"
      "  jcxz .Lnext%=\n"
      "  repe cmpsb\n"
      "  jne .Lnot%=\n"
      ".Lnext%=:\n"
      // SI past the whole chunk: what CMPSB left of it, AX - (DI - DX).
      "  addw %%ax, %%si\n"
      "  subw %%di, %%si\n"
      "  addw %%dx, %%si\n"
      "  leaw %c[tail](%%bp), %%cx\n"
      "  cmpw %%cx, %%si\n"
      "  jbe .Lread%=\n"
      ".Lnot%=:\n"
      "  orb $1, %%cl\n"  // ZF clear
      "  jmp .Ldone%=\n"
      ".Lend%=:\n"
      "  leaw %c[tail](%%bp), %%cx\n"
      "  cmpw %%cx, %%si\n"
      ".Ldone%=:\n"
      : "=@ccz"(same)
      : "b"(handle), "d"(bytes), [length] "m"(settings.text_length),
        [image] "i"(image::load_offset), [chunk] "i"(chunk), [settings] "i"(image::settings),
        [settings_size] "i"(image::bottom_bar_text - image::settings),
        [after_settings] "i"(image::bottom_bar_text), [tail] "i"(image::tail_size)
      : "eax", "ecx", "esi", "edi", "ebp", "memory");
  return same;
}

}  // namespace

void save_colours() {
  uint16_t handle;
  if (!dos_open(settings.program_path, open_for_reading_and_writing, &handle)) return;
  settings.program_handle = handle;
  if (is_this_copy(handle)) {
    dos_seek(handle, image::text_attr);
    uint16_t written;
    dos_write(handle, &settings.text_attr, image::colour_count, &written);
  }
  dos_close(handle);
}
