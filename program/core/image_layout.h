// Where every region and field of the program image lies. The image is the
// program file with nothing before it, so these are file offsets too; in
// memory the image starts at offset 0x100 of its segment, after the PSP.
// Shared by the program and by the host tools that read and make copies.
#pragma once

#include <stdint.h>

namespace mirald::image {

constexpr uint16_t load_offset = 0x100;  // where DOS puts a COM image

// Regions.
constexpr uint16_t jump = 0x000;             // E9 and a displacement
constexpr uint16_t settings = 0x003;         // settings block, 63 bytes
constexpr uint16_t bottom_bar_text = 0x042;  // 20 bytes
constexpr uint16_t reserved = 0x056;         // 33 zero bytes
constexpr uint16_t help_window = 0x077;      // 20 x 43
constexpr uint16_t exists_window = 0x3D3;    // 4 x 30
constexpr uint16_t ready_window = 0x44B;     // 3 x 30
constexpr uint16_t write_error_window = 0x4A5;
constexpr uint16_t not_found_window = 0x4FF;
constexpr uint16_t printer_window = 0x559;
constexpr uint16_t ascii_keys = 0x5B3;      // 17 bytes
constexpr uint16_t ascii_handlers = 0x5C4;  // 17 words
constexpr uint16_t scan_keys = 0x5E6;       // 19 bytes
constexpr uint16_t scan_key_count = 0x5F9;  // 1 byte
constexpr uint16_t scan_handlers = 0x5FA;   // 19 words
constexpr uint16_t code = 0x620;            // code, ending with CR LF

// Fields of the settings block.
constexpr uint16_t text_attr = 0x03;
constexpr uint16_t bar_attr = 0x04;
constexpr uint16_t text_bg = 0x05;
constexpr uint16_t text_fg = 0x06;
constexpr uint16_t bar_bg = 0x07;
constexpr uint16_t bar_fg = 0x08;
constexpr uint16_t window_attr = 0x09;
constexpr uint16_t alert_attr = 0x0A;
constexpr uint16_t exit_attr = 0x0B;
constexpr uint16_t page_length = 0x0C;
constexpr uint16_t text_path = 0x0D;     // 17 bytes
constexpr uint16_t program_path = 0x1E;  // 17 bytes
constexpr uint16_t text_length = 0x2F;
constexpr uint16_t extract_handle = 0x31;
constexpr uint16_t program_handle = 0x33;
constexpr uint16_t last_top = 0x35;
constexpr uint16_t top = 0x37;
constexpr uint16_t video_segment = 0x39;
constexpr uint16_t row_end = 0x3B;
constexpr uint16_t print_lines = 0x3D;
constexpr uint16_t column = 0x3F;
constexpr uint16_t mouse_present = 0x41;

constexpr uint16_t path_size = 17;
constexpr uint16_t name_size = 12;    // bytes 2 to 13 of a path field
constexpr uint16_t colour_count = 6;  // text_attr to bar_fg, saved by F3

// The tail after the text: BEL, NUL, Ctrl-Z, then the banner line.
constexpr uint8_t text_end_print = 0x07;
constexpr uint8_t text_end_show = 0x00;
constexpr uint8_t end_of_file = 0x1A;
// Blank lines that text preparation may write from the NUL on.
constexpr uint16_t filler_room = 49;
// Stack that the program keeps below the top of its segment.
constexpr uint16_t stack_room = 2048;

}  // namespace mirald::image
