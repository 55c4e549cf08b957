// Start-up, reached through the jump at offset 0, and the main loop that
// repaints and polls for ever.
#include "program/core/commands.h"
#include "program/core/pc_services.h"
#include "program/core/settings.h"

namespace {

// The far pointer of INT 33h in the interrupt vector table. Without any
// driver it may be null, and an INT through it would jump to 0000:0000.
bool mouse_vector_set() {
  uint16_t offset, segment;
  asm volatile(
      "xorw %%ax, %%ax\n\t"
      "movw %%ax, %%gs\n\t"
      "movw %%gs:0xCC, %0\n\t"  // vector 33h at 0000:4 * 33h
      "movw %%gs:0xCE, %1"
      : "=r"(offset), "=r"(segment)
      :
      : "ax");
  return (offset | segment) != 0;
}

}  // namespace

void start_up() {
  settings.exit_attr = bios_attr_at_cursor();
  hide_cursor();

  char drive = (char)('A' + dos_current_drive());
  settings.text_path[0] = drive;
  settings.program_path[0] = drive;

  // A copy that stores 0 never uses the mouse beyond this reset.
  if (!mouse_vector_set() || mouse_reset() == 0x21)
    settings.mouse_present = 0;
  else if (settings.mouse_present)
    mouse_set_position(8, 8);

  if (bios_video_mode() != 7) settings.video_segment = 0xB800;

  prepare_text();
  draw_bars();
  main_loop();
}

void main_loop() {
  for (;;) {
    render_text();
    poll_input();
  }
}
