// The colour commands: one step of a bar or text colour number, then the
// attribute recomputed from the numbers in 8 bits.
#include "program/core/commands.h"
#include "program/core/pc_services.h"
#include "program/core/settings.h"

namespace {

// Counts on, back to 0 at the limit. The compare is signed, so stored
// values from 127 to 254 read as negative and go on counting.
uint8_t step(uint8_t value, int8_t limit) {
  int8_t next = (int8_t)(value + 1);
  return next >= limit ? 0 : (uint8_t)next;
}

uint8_t attribute(uint8_t bg, uint8_t fg) { return (uint8_t)((uint8_t)(bg << 4) + fg); }

void apply_bar_colours() {
  bios_set_palette(settings.bar_bg, settings.bar_fg);
  settings.bar_attr = attribute(settings.bar_bg, settings.bar_fg);
  draw_bars();
}

void apply_text_colours() {
  bios_set_palette(settings.text_bg, settings.text_fg);
  settings.text_attr = attribute(settings.text_bg, settings.text_fg);
}

}  // namespace

void next_bar_fg() {
  settings.bar_fg = step(settings.bar_fg, 16);
  apply_bar_colours();
}

void next_bar_bg() {
  settings.bar_bg = step(settings.bar_bg, 8);
  apply_bar_colours();
}

void next_text_fg() {
  settings.text_fg = step(settings.text_fg, 16);
  apply_text_colours();
}

void next_text_bg() {
  settings.text_bg = step(settings.text_bg, 16);
  apply_text_colours();
}
