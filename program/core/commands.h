// Every routine that the key tables name, and the shared routines that
// commands call, by the file that defines them. The routines the tables
// name take nothing and return nothing; the tables hold their 16-bit
// addresses, hence C linkage and plain names.
#pragma once

#include <stdint.h>

// core/start_up.cpp
extern "C" [[noreturn]] void start_up();
extern "C" [[noreturn]] void main_loop();

// core/frame.cpp
extern "C" void draw_bars();
extern "C" void redraw_bars();
uint16_t fill_blanks(uint16_t offset, uint16_t count, uint8_t attr);
void set_cursor(uint8_t row, uint8_t column);
void hide_cursor();

// core/exits.cpp
extern "C" [[noreturn]] void exit_keep();
extern "C" [[noreturn]] void exit_clear();

// view/render_text.cpp
extern "C" void render_text();

// view/prepare_text.cpp
extern "C" void prepare_text();

// view/navigation.cpp
extern "C" {
void line_down();
void line_up();
void page_down();
void page_up();
void go_top();
void go_end();
}

// popup/help.cpp
extern "C" void show_help();

// popup/save_colours.cpp
extern "C" void save_colours();

// popup/colours.cpp
extern "C" {
void next_bar_fg();
void next_bar_bg();
void next_text_fg();
void next_text_bg();
}

// popup/window.cpp
// A pop-up window: its text, rows of `width` characters stored row after
// row, placed by the screen offsets of its top-left cell and of the cell
// just below its bottom-left one, and drawn in the attribute that the
// settings field at image offset `attr_field` holds.
struct Window {
  uint16_t text;  // memory offset
  uint16_t start;
  uint16_t end;
  uint8_t width;
  uint8_t attr_field;
};
void show_window(const Window& window);
void wait_key_or_click();
void echo_answer(char letter);

// input/poll_input.cpp
extern "C" {
void poll_input();
void recentre_mouse();
void step_line_up();
void step_line_down();
void no_command();
}

// output/extract_text.cpp
extern "C" void extract_text();

// output/print_text.cpp
extern "C" void print_text();
