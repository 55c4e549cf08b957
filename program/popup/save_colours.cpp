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

// Whether `count` bytes at memory offsets `a` and `b` are the same; true
// for none. Offsets rather than pointers: 16-bit arithmetic needs no
// operand-size prefixes.
bool same(uint16_t a, uint16_t b, uint16_t count) {
  bool equal;
  asm("testw %%cx, %%cx\n\t"
      "repe cmpsb"
      : "=@ccz"(equal), "+S"(a), "+D"(b), "+c"(count)
      :
      : "memory");
  return equal;
}

// Whether the open file is this copy: as long as the running image, its
// text and tail included, and byte for byte the same up to the end of the
// text, but for the settings block, which holds the colours and the fields
// that start-up fills in. The tail is not compared: text preparation may
// have written filler lines over it. The first read takes the jump and the
// settings block, of which only the jump is compared; the others take
// whole chunks, compared up to the end of the text.
bool is_this_copy(uint16_t handle) {
  char bytes[chunk];
  const uint16_t text_end = (uint16_t)(uintptr_t)text_start + settings.text_length;
  const uint16_t file_end = text_end + image::tail_size;
  uint16_t next = image::load_offset;  // the memory offset of the file's next byte
  uint16_t want = image::bottom_bar_text;
  uint16_t compared_end = image::load_offset + image::settings;
  for (;;) {
    uint16_t got;
    if (!dos_read(handle, bytes, want, &got)) return false;
    if (got == 0) return next == file_end;
    const uint16_t left = next < compared_end ? compared_end - next : 0;
    if (!same((uint16_t)(uintptr_t)bytes, next, got < left ? got : left)) return false;
    next += got;
    if (next > file_end) return false;
    want = chunk;
    compared_end = text_end;
  }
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
