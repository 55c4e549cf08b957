// F3: the six colour bytes back into the program's own file at offset 3,
// in place. Nothing is shown, on success or failure.
#include "program/core/commands.h"
#include "program/core/pc_services.h"
#include "program/core/settings.h"

namespace {

constexpr uint8_t open_for_writing = 1;

}  // namespace

void save_colours() {
  uint16_t handle;
  if (!dos_open(settings.program_path, open_for_writing, &handle)) return;
  settings.program_handle = handle;
  dos_seek(handle, mirald::image::text_attr);
  uint16_t written;
  dos_write(handle, &settings.text_attr, mirald::image::colour_count, &written);
  dos_close(handle);
}
