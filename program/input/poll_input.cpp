// One look at the mouse and the keyboard per turn of the main loop, and at
// most one command run through the key tables.
#include "program/core/commands.h"
#include "program/core/image_layout.h"
#include "program/core/pc_services.h"
#include "program/core/settings.h"

extern "C" {
extern const uint8_t ascii_keys[mirald::image::ascii_key_entries];
extern const uint16_t ascii_handlers[mirald::image::ascii_key_entries];
extern const uint8_t scan_keys[];
extern const uint8_t scan_key_count;
extern const uint16_t scan_handlers[];
}

namespace {

constexpr uint16_t left_button = 0, right_button = 1;
constexpr uint8_t ESC = 0x1B;
// The band in which the pointer rests: tops of rows 1 and 2.
constexpr uint16_t band_top = 8, band_bottom = 16;

void run(uint16_t handler) { ((void (*)())(uintptr_t)handler)(); }

// Mouse commands; true when one ran.
bool poll_mouse() {
  if (mouse_releases(left_button) == 1) {
    page_up();
    return true;
  }
  if (mouse_releases(right_button) == 1) {
    page_down();
    return true;
  }
  uint16_t y;
  switch (mouse_status(&y)) {
    case 3:
      exit_clear();
    case 4:
      show_help();
      return true;
    case 5:
      go_top();
      return true;
    case 6:
      go_end();
      return true;
  }
  // The pointer is asked for once more, not taken from the button query
  // above: the vertical step reads the position as it is at this step, and
  // an idle poll makes exactly these four driver calls. Folding the two
  // queries into one would change what the program does.
  mouse_status(&y);
  if (y < band_top) {
    step_line_up();
    return true;
  }
  if (y > band_bottom) {
    step_line_down();
    return true;
  }
  return false;
}

}  // namespace

void recentre_mouse() {
  if (settings.mouse_present == 1) mouse_set_position(8, band_bottom);
}

void step_line_up() {
  line_up();
  recentre_mouse();
}

void step_line_down() {
  line_down();
  recentre_mouse();
}

void no_command() {}

void poll_input() {
  if (settings.mouse_present != 0 && poll_mouse()) return;
  if (!dos_input_status()) {
    recentre_mouse();
    return;
  }
  for (;;) {
    uint16_t key = bios_read_key();
    int8_t ch = (int8_t)key;
    if (ch == ESC) exit_clear();
    const uint8_t* keys = ascii_keys;
    const uint16_t* handlers = ascii_handlers;
    uint8_t count = mirald::image::ascii_key_entries;
    if (ch == 0) {
      ch = (int8_t)(key >> 8);
      keys = scan_keys;
      handlers = scan_handlers;
      count = scan_key_count;
    } else if (ch >= 0x61) {
      ch -= 0x20;  // lower case as capitals; 0x80-0xFF are negative and stay
    }
    for (uint8_t i = 0; i < count; ++i) {
      if (keys[i] == (uint8_t)ch) {
        run(handlers[i]);
        return;
      }
    }
    // A key in neither table is dropped and the next one is read here,
    // waiting for it, without a look at the mouse and without a repaint:
    // the poll returns only after a command or an exit.
  }
}
