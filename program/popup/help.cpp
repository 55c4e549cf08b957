// The help window: the keys, in French.
#include "program/core/commands.h"
#include "program/core/image_layout.h"
#include "program/core/screen.h"
#include "program/core/window_text.h"

// Bare characters with no row separators: show_window reads one byte per cell, so every string
// needs the same width. The window is found through its offset in image_layout.h, not through this
// symbol.
extern "C" [[gnu::section(".help_window")]] constinit const auto help_window = window_text(
    "╔══════════════════ AIDE ═════════════════╗", "║ MIRALD v 2.01                           ║",
    "║                                         ║", "║ HOME ^PgUp      début de fichier        ║",
    "║ END  ^PgDn      fin de fichier          ║", "║ PgDn            page suivante           ║",
    "║ PgUp            page précédente         ║", "║ Up              ligne précédente        ║",
    "║ Down            ligne suivante          ║", "║ H or ? F1       Aide                    ║",
    "║ F2              Extraction du Texte     ║", "║ F3              Sauve les Couleurs      ║",
    "║ F4              Impression du Texte     ║", "║ F5 & F6         Couleur Barre           ║",
    "║ F7 & F8         Couleur Texte           ║", "║                                         ║",
    "║                                         ║", "║ F10             Sortie Sans Cls Ecran   ║",
    "║ ESC             Sortie & Cls Ecran      ║", "╚═══════< Appuyez sur une touche >════════╝");

namespace {

namespace image = mirald::image;

static_assert(sizeof help_window == image::help_rows * image::help_width,
              "help_rows and help_width in program/core/image_layout.h give the help text's size");

// Twenty rows from row 2 end at row 21 and the shadow falls on row 22, inside rows 1 to 23 that
// render_text repaints.
constexpr uint8_t help_top = 2;
// The third value is the row just below the window; show_window stops only on equality with it, so
// it must lie whole rows after the start.
constexpr Window help{image::load_offset + image::help_window, screen_offset(help_top, 20),
                      screen_offset(help_top + image::help_rows, 20), image::help_width,
                      image::window_attr};

}  // namespace

// The closing key is consumed here, so it does not also act as a command.
void show_help() {
  show_window(help);
  wait_key_or_click();
}
