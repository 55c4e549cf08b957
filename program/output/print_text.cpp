// F4: the text sent to the first parallel printer up to its BEL, with a
// form feed every page and one at the end. ESC stops it at any moment.
#include "program/core/commands.h"
#include "program/core/image_layout.h"
#include "program/core/pc_services.h"
#include "program/core/screen.h"
#include "program/core/window_text.h"

extern "C" [[gnu::section(".printer_window")]] constinit const auto printer_window =
    window_text("╔════════════════════════════╗", "║    IMPRIMANTE NON PRETE    ║",
                "╚═< Appuyez sur une touche >═╝");

namespace {

namespace image = mirald::image;

static_assert(sizeof printer_window == image::printer_rows * image::dialog_width,
              "printer_rows in program/core/image_layout.h gives the window's size");

constexpr Window printer_not_ready{image::load_offset + image::printer_window, screen_offset(9, 25),
                                   screen_offset(9 + image::printer_rows, 25), image::dialog_width,
                                   image::alert_attr};

constexpr uint8_t selected = 0x10;
constexpr uint8_t not_taken = 0x29;  // time-out, I/O error or out of paper
constexpr char FF = 0x0C;
constexpr uint8_t ESC = 0x1B;

// True when ESC was pressed; any other key waiting is dropped.
bool stop_requested() { return bios_key_waiting() && (uint8_t)bios_read_key() == ESC; }

// Sends a form feed until the printer takes it; false when ESC stopped it.
bool send(char b) {
  for (;;) {
    if (stop_requested()) return false;
    if (!(bios_print_char((uint8_t)b) & not_taken)) return true;
  }
}

}  // namespace

void print_text() {
  if (!(bios_printer_status() & selected)) {
    show_window(printer_not_ready);
    wait_key_or_click();
    return;
  }
  settings.print_lines = 0;
  for (const char* p = text_start;;) {
    if (stop_requested() || *p == BEL) break;
    // A byte the printer did not take is sent again after the next check.
    if (bios_print_char((uint8_t)*p) & not_taken) continue;
    // The page length counts the rows of a sheet. The LF about to go out
    // is counted, and a page break goes before the one that would begin
    // a row past the end; that LF then begins the new sheet with a blank
    // row, its first. Page length 0 never breaks: the count cannot pass
    // 0xFFFF.
    if (*++p == LF && ++settings.print_lines > (uint16_t)(settings.page_length - 1)) {
      settings.print_lines = 1;
      if (!send(FF)) break;
    }
  }
  bios_print_char(FF);
}
