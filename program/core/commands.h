// Every routine that the key tables name, and the shared routines that
// commands call. Commands take nothing and return nothing; the tables hold
// their 16-bit addresses, hence C linkage and plain names.
#pragma once

#include <stdint.h>

extern "C" {

// The frame and the exits.
[[noreturn]] void start_up();
[[noreturn]] void main_loop();
void draw_bars();
void redraw_bars();
[[noreturn]] void exit_keep();
[[noreturn]] void exit_clear();

// The text view.
void render_text();
void prepare_text();
void line_down();
void line_up();
void page_down();
void page_up();
void go_top();
void go_end();

// Windows and colours.
void show_help();
void save_colours();
void next_bar_fg();
void next_bar_bg();
void next_text_fg();
void next_text_bg();

// Input.
void poll_input();
void recentre_mouse();
void step_line_up();
void step_line_down();
void no_command();

// Output.
void extract_text();
void print_text();
}

// Shared screen routines.
uint16_t fill_blanks(uint16_t offset, uint16_t count, uint8_t attr);
void set_cursor(uint8_t row, uint8_t column);
void hide_cursor();
void show_window(const char* text, uint16_t start, uint16_t width, uint16_t end, uint8_t attr);
void shade_cells(uint16_t offset, uint16_t count);
void wait_key_or_click();
void echo_answer(char letter);
