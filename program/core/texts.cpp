// The bar text and the reserved bytes that follow it.
#include "program/core/image_layout.h"
#include "program/core/window_text.h"

// Only the first 19 characters are drawn.
extern "C" [[gnu::section(".bottom_bar_text")]] constinit const auto bottom_bar_text =
    window_text(" ESC=Sortie F1=Aide ");

extern "C"
    [[gnu::section(".reserved")]] constinit const char reserved[mirald::image::reserved_size] = {};

// Stored with the other windows, shown by no command.
extern "C" [[gnu::section(".not_found_window")]] constinit const auto not_found_window =
    window_text("╔════════════════════════════╗", "║     CHAINE INTROUVABLE     ║",
                "╚═< Appuyez sur une touche >═╝");

static_assert(sizeof bottom_bar_text == mirald::image::bottom_bar_text_size &&
                  sizeof not_found_window ==
                      mirald::image::not_found_rows * mirald::image::dialog_width,
              "program/core/image_layout.h gives the sizes of these texts");
