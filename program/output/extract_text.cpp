// F2: the text written out as the file named in `text_path`, with a
// question before an existing file is replaced.
#include "program/core/commands.h"
#include "program/core/image_layout.h"
#include "program/core/pc_services.h"
#include "program/core/screen.h"
#include "program/core/window_text.h"

extern "C" {
[[gnu::used, gnu::section(".exists_window")]] constinit const auto exists_window =
    window_text("╔═════ ECRITURE FICHIER ═════╗", "║ Le fichier existe déjà     ║",
                "║ voulez vous continuer:     ║", "╚═════< Réponse  (O/N) >═════╝");
[[gnu::used, gnu::section(".ready_window")]] constinit const auto ready_window =
    window_text("╔════════════════════════════╗", "║ LE FICHIER TEXTE EST PRET  ║",
                "╚═< Appuyez sur une touche >═╝");
[[gnu::used, gnu::section(".write_error_window")]] constinit const auto write_error_window =
    window_text("╔════════════════════════════╗", "║     ERREUR EN ECRITURE     ║",
                "╚═< Appuyez sur une touche >═╝");
}

namespace {

namespace image = mirald::image;

constexpr uint8_t open_for_reading = 0;

static_assert(sizeof exists_window == image::exists_rows * image::dialog_width &&
                  sizeof ready_window == image::ready_rows * image::dialog_width &&
                  sizeof write_error_window == image::write_error_rows * image::dialog_width,
              "the rows in program/core/image_layout.h give each window's size");

constexpr Window question{image::load_offset + image::exists_window, screen_offset(8, 25),
                          screen_offset(8 + image::exists_rows, 25), image::dialog_width,
                          image::window_attr};
constexpr Window ready{image::load_offset + image::ready_window, screen_offset(8, 25),
                       screen_offset(8 + image::ready_rows, 25), image::dialog_width,
                       image::window_attr};
constexpr Window write_error{image::load_offset + image::write_error_window, screen_offset(9, 25),
                             screen_offset(9 + image::write_error_rows, 25), image::dialog_width,
                             image::alert_attr};

// Reads the answer to the question: O or N, in either case. Extended keys
// are dropped whole, so End (scan code 0x4F, the code of 'O') never
// confirms; every other key asks again.
char ask_replace() {
  for (;;) {
    set_cursor(10, 50);
    uint8_t ch = dos_read_char();
    if (ch == 0) {
      dos_read_char();
      continue;
    }
    if (ch >= 0x61 && ch <= 0x7F) ch -= 0x20;
    if (ch == 'O' || ch == 'N') return (char)ch;
  }
}

// Creates and writes the file. A write that stores fewer than
// `text_length` bytes has failed, so a full disk never leaves a cut copy
// reported as ready; only a file that this command created is deleted.
// Every failure ends in the one error window.
void write_text_file() {
  uint16_t handle;
  if (dos_create(settings.text_path, &handle)) {
    settings.extract_handle = handle;
    uint16_t written;
    const bool whole = dos_write(handle, text_start, settings.text_length, &written) &&
                       written == settings.text_length;
    dos_close(handle);
    if (whole) return;
    dos_delete(settings.text_path);
  }
  settings.extract_handle = 0;
  show_window(write_error);
  wait_key_or_click();
}

}  // namespace

void extract_text() {
  uint16_t handle;
  if (dos_open(settings.text_path, open_for_reading, &handle)) {
    dos_close(handle);
    show_window(question);
    char answer = ask_replace();
    echo_answer(answer);
    if (answer == 'N') return;
  }
  write_text_file();
  if (settings.extract_handle != 0) {
    show_window(ready);
    wait_key_or_click();
  }
}
