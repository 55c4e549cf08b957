// The settings block and work fields at image offset 3: the program's only
// configuration and its only working storage.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "program/core/image_layout.h"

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
  char text_path[mirald::image::path_size];
  char program_path[mirald::image::path_size];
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

// Each member where the image layout's table puts the field of its name,
// at its size, so that the host tools and the program read the same bytes.
consteval bool lies_in_layout(size_t offset, size_t size, const char* name) {
  const mirald::image::SettingsField field = mirald::image::settings_field(name);
  return mirald::image::settings + offset == field.offset && size == field.size;
}
#define MIRALD_SETTINGS_FIELD(member)                                                          \
  static_assert(lies_in_layout(offsetof(Settings, member), sizeof(Settings::member), #member), \
                #member " lies elsewhere in the image layout")
MIRALD_SETTINGS_FIELD(text_attr);
MIRALD_SETTINGS_FIELD(bar_attr);
MIRALD_SETTINGS_FIELD(text_bg);
MIRALD_SETTINGS_FIELD(text_fg);
MIRALD_SETTINGS_FIELD(bar_bg);
MIRALD_SETTINGS_FIELD(bar_fg);
MIRALD_SETTINGS_FIELD(window_attr);
MIRALD_SETTINGS_FIELD(alert_attr);
MIRALD_SETTINGS_FIELD(exit_attr);
MIRALD_SETTINGS_FIELD(page_length);
MIRALD_SETTINGS_FIELD(text_path);
MIRALD_SETTINGS_FIELD(program_path);
MIRALD_SETTINGS_FIELD(text_length);
MIRALD_SETTINGS_FIELD(extract_handle);
MIRALD_SETTINGS_FIELD(program_handle);
MIRALD_SETTINGS_FIELD(last_top);
MIRALD_SETTINGS_FIELD(top);
MIRALD_SETTINGS_FIELD(video_segment);
MIRALD_SETTINGS_FIELD(row_end);
MIRALD_SETTINGS_FIELD(print_lines);
MIRALD_SETTINGS_FIELD(column);
MIRALD_SETTINGS_FIELD(mouse_present);
#undef MIRALD_SETTINGS_FIELD
static_assert(mirald::image::settings + sizeof(Settings) == mirald::image::bottom_bar_text,
              "the settings block holds every field of the table and nothing more");

extern "C" Settings settings;

// The first byte of the text, right after the CR LF that ends the code.
extern "C" char text_start[];

static inline uint16_t offset_of(const char* p) { return (uint16_t)(uintptr_t)p; }
static inline char* at(uint16_t offset) { return (char*)(uintptr_t)offset; }

constexpr char LF = 0x0A;
constexpr char BEL = 0x07;
