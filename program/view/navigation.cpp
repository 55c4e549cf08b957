// The movement commands: they change `top` and nothing else, searching the
// text for line feeds from `top`; there is no table of line starts.
#include "program/core/commands.h"
#include "program/core/settings.h"

namespace {

constexpr uint8_t page_step = 22;

// The nearest LF at or before `p`, never before the one in front of the text.
const char* lf_before(const char* p) {
  while (*p != LF) --p;
  return p;
}

}  // namespace

void line_down() {
  const char* p = at(settings.top);
  while (*p++ != LF) {
  }
  uint16_t next = offset_of(p);
  settings.top = next > settings.last_top ? settings.last_top : next;
}

void line_up() {
  const char* start_lf = at(offset_of(text_start) - 1);  // the LF before the text
  const char* l1 = lf_before(at(settings.top));
  if (l1 == start_lf) return;
  const char* l2 = lf_before(l1 - 1);
  if (l1 - l2 == 1) {
    // The line ending at L1 is bare: step over it as well.
    if (l2 == start_lf) {
      settings.top = offset_of(text_start);
      return;
    }
    l2 = lf_before(l2 - 1);
  }
  settings.top = offset_of(l2 + 1);
}

void page_down() {
  for (uint8_t n = page_step; n; --n) line_down();
}

void page_up() {
  for (uint8_t n = page_step; n; --n) line_up();
}

void go_top() { settings.top = offset_of(text_start); }

void go_end() { settings.top = settings.last_top; }
