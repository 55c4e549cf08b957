// At start-up: blank filler lines after a short text, so that every page
// has 23 lines, and the start of the last page.
#include "program/core/commands.h"
#include "program/core/settings.h"

namespace {

constexpr uint16_t page_lines = 23;
constexpr char CR = 0x0D;

}  // namespace

void prepare_text() {
  char* p = text_start;
  char* after_last_lf = p;
  uint16_t lfs = 0;
  for (; *p; ++p) {
    if (*p == LF) {
      ++lfs;
      after_last_lf = p + 1;
    }
  }
  char* search = after_last_lf;
  if (lfs < page_lines) {
    // Pairs of LF, CR from the NUL on, then a new NUL; the text and its
    // BEL keep their bytes.
    for (uint16_t n = page_lines + 1 - lfs; n; --n) {
      *p++ = LF;
      *p++ = CR;
    }
    *p = 0;
    search = p - 2;  // the LF of the last pair
  }
  // Back over 24 LFs: the last page is the 23 lines after the 24th.
  for (uint16_t seen = 0;; --search) {
    if (*search == LF && ++seen == page_lines + 1) break;
  }
  settings.last_top = offset_of(search + 1);
  settings.top = offset_of(text_start);
}
