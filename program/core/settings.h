// The settings block and work fields at image offset 3: the program's only
// configuration and its only working storage.
#pragma once

#include <stdint.h>

struct __attribute__((packed)) Settings {
  uint8_t text_attr;  // attribute of every text-area cell
  uint8_t bar_attr;   // attribute of both bars
  uint8_t text_bg;    // colour numbers behind the two attributes
  uint8_t text_fg;
  uint8_t bar_bg;
  uint8_t bar_fg;
  uint8_t window_attr;  // help window, file dialogs, echoed answer
  uint8_t alert_attr;   // write-error and printer windows
  uint8_t exit_attr;    // attribute found under the cursor at start-up
  uint8_t page_length;  // rows of a printed sheet, 0 for no page breaks
  char text_path[17];   // drive letter, ':', 8.3 name, NUL padding
  char program_path[17];
  uint16_t text_length;
  uint16_t extract_handle;
  uint16_t program_handle;
  uint16_t last_top;  // memory offset of the start of the last page
  uint16_t top;       // memory offset of the line on screen row 1
  uint16_t video_segment;
  uint16_t row_end;
  uint16_t print_lines;
  uint16_t column;
  uint8_t mouse_present;
};
static_assert(sizeof(Settings) == 63, "the settings block fills offsets 3 to 0x41");

extern "C" Settings settings;

// The first byte of the text, right after the CR LF that ends the code.
extern "C" char text_start[];

static inline uint16_t offset_of(const char* p) { return (uint16_t)(uintptr_t)p; }
static inline char* at(uint16_t offset) { return (char*)(uintptr_t)offset; }

constexpr char LF = 0x0A;
constexpr char BEL = 0x07;
