#include "program/core/settings.h"

// Stored values; a copy maker fills in the names, the text length, the
// colours and the mouse flag. Drive letters are set at start-up.
__attribute__((section(".settings"))) constinit Settings settings = {
    .text_attr = 0x0F,  // bright white on black
    .bar_attr = 0x4E,   // yellow on red
    .text_bg = 0,
    .text_fg = 15,
    .bar_bg = 0x40,  // outside 0-7: the first bar colour command starts from black
    .bar_fg = 14,
    .window_attr = 0x6B,  // light cyan on brown
    .alert_attr = 0xCE,   // yellow on red, blinking
    .exit_attr = 0,
    .page_length = 66,
    .text_path = " :QUILO.EXE",
    .program_path = " :QUILO.COM",
    .text_length = 0,
    .extract_handle = 0,
    .program_handle = 0,
    .last_top = 0,
    .top = 0,
    .video_segment = 0xB000,  // mode 7; start-up switches to 0xB800 otherwise
    .row_end = 0,
    .print_lines = 0,
    .column = 0,
    .mouse_present = 1,
};
