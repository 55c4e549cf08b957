// The two ways of leaving the program.
#include "program/core/commands.h"
#include "program/core/pc_services.h"
#include "program/core/screen.h"

// F10: the text stays on screen above a blank last row.
void exit_keep() {
  use_screen();
  fill_blanks(bottom_row, 80, settings.exit_attr);
  set_cursor(23, 0);
  dos_terminate();
}

// ESC, Q, or the left and right buttons together: a clear screen.
void exit_clear() {
  bios_clear_screen(settings.exit_attr);
  set_cursor(0, 0);
  dos_terminate();
}
