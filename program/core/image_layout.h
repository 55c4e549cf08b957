// Where every region and field of the program image lies. The image is the
// program file with nothing before it, so these are file offsets too; in
// memory the image starts at offset 0x100 of its segment, after the PSP.
// Shared by the program and by the host tools that read and make copies.
#pragma once

#include <stdint.h>

namespace mirald::image {

constexpr uint16_t load_offset = 0x100;  // where DOS puts a COM image

// The regions before the code, end to end: each one's offset follows from
// the sizes before it. The link (image.ld) checks that every region lies
// where these say, so a region that grows or shrinks is mended here.
constexpr uint16_t jump_size = 3;
constexpr uint16_t settings_size = 63;
constexpr uint16_t bottom_bar_text_size = 20;
constexpr uint16_t reserved_size = 33;
// Window texts: rows of `width` characters each.
constexpr uint16_t help_rows = 20, help_width = 43;
constexpr uint16_t dialog_width = 30;  // the file and printer windows
constexpr uint16_t exists_rows = 4, ready_rows = 3, write_error_rows = 3, not_found_rows = 3,
                   printer_rows = 3;
// The key tables: a character or scan code per key, and a 16-bit command
// address per key; the scan table's count is stored in a byte between them.
constexpr uint8_t ascii_key_entries = 17;
constexpr uint8_t scan_key_entries = 19;

constexpr uint16_t jump = 0x000;  // E9 and a displacement
constexpr uint16_t settings = jump + jump_size;
constexpr uint16_t bottom_bar_text = settings + settings_size;
constexpr uint16_t reserved = bottom_bar_text + bottom_bar_text_size;  // zero bytes
constexpr uint16_t help_window = reserved + reserved_size;
constexpr uint16_t exists_window = help_window + help_rows * help_width;
constexpr uint16_t ready_window = exists_window + exists_rows * dialog_width;
constexpr uint16_t write_error_window = ready_window + ready_rows * dialog_width;
constexpr uint16_t not_found_window = write_error_window + write_error_rows * dialog_width;
constexpr uint16_t printer_window = not_found_window + not_found_rows * dialog_width;
constexpr uint16_t ascii_keys = printer_window + printer_rows * dialog_width;
constexpr uint16_t ascii_handlers = ascii_keys + ascii_key_entries;
constexpr uint16_t scan_keys = ascii_handlers + 2 * ascii_key_entries;
constexpr uint16_t scan_key_count = scan_keys + scan_key_entries;  // 1 byte
constexpr uint16_t scan_handlers = scan_key_count + 1;
constexpr uint16_t code = scan_handlers + 2 * scan_key_entries;  // code, ending with CR LF

// The settings block: each field's name, image offset and size, in order.
// The program's Settings struct is checked against this table, and the
// host tools read and describe a copy's settings by it.
struct SettingsField {
  const char* name;
  uint16_t offset;
  uint16_t size;
};

constexpr uint16_t path_size = 17;  // drive letter, ':', 8.3 name, NUL padding
constexpr uint16_t name_size = 12;  // bytes 2 to 13 of a path field

constexpr SettingsField settings_fields[] = {
    {"text_attr", 0x03, 1},
    {"bar_attr", 0x04, 1},
    {"text_bg", 0x05, 1},
    {"text_fg", 0x06, 1},
    {"bar_bg", 0x07, 1},
    {"bar_fg", 0x08, 1},
    {"window_attr", 0x09, 1},
    {"alert_attr", 0x0A, 1},
    {"exit_attr", 0x0B, 1},
    {"page_length", 0x0C, 1},
    {"text_path", 0x0D, path_size},
    {"program_path", 0x1E, path_size},
    {"text_length", 0x2F, 2},
    {"extract_handle", 0x31, 2},
    {"program_handle", 0x33, 2},
    {"last_top", 0x35, 2},
    {"top", 0x37, 2},
    {"video_segment", 0x39, 2},
    {"row_end", 0x3B, 2},
    {"print_lines", 0x3D, 2},
    {"column", 0x3F, 2},
    {"mouse_present", 0x41, 1},
};

constexpr bool same_name(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

void no_such_settings_field();

// The field so named; a name not in the table does not compile.
consteval SettingsField settings_field(const char* name) {
  for (const SettingsField& field : settings_fields)
    if (same_name(field.name, name)) return field;
  no_such_settings_field();
  return {};
}

// The fields end to end, from the block's start to the bottom bar's text.
constexpr bool settings_fields_adjoin() {
  uint16_t next = settings;
  for (const SettingsField& field : settings_fields) {
    if (field.offset != next) return false;
    next = static_cast<uint16_t>(next + field.size);
  }
  return next == bottom_bar_text;
}
static_assert(settings_fields_adjoin(), "the settings fields fill the block without gaps");

constexpr uint16_t text_attr = settings_field("text_attr").offset;
constexpr uint16_t bar_attr = settings_field("bar_attr").offset;
constexpr uint16_t text_bg = settings_field("text_bg").offset;
constexpr uint16_t text_fg = settings_field("text_fg").offset;
constexpr uint16_t bar_bg = settings_field("bar_bg").offset;
constexpr uint16_t bar_fg = settings_field("bar_fg").offset;
constexpr uint16_t window_attr = settings_field("window_attr").offset;
constexpr uint16_t alert_attr = settings_field("alert_attr").offset;
constexpr uint16_t exit_attr = settings_field("exit_attr").offset;
constexpr uint16_t page_length = settings_field("page_length").offset;
constexpr uint16_t text_path = settings_field("text_path").offset;
constexpr uint16_t program_path = settings_field("program_path").offset;
constexpr uint16_t text_length = settings_field("text_length").offset;
constexpr uint16_t extract_handle = settings_field("extract_handle").offset;
constexpr uint16_t program_handle = settings_field("program_handle").offset;
constexpr uint16_t last_top = settings_field("last_top").offset;
constexpr uint16_t top = settings_field("top").offset;
constexpr uint16_t video_segment = settings_field("video_segment").offset;
constexpr uint16_t row_end = settings_field("row_end").offset;
constexpr uint16_t print_lines = settings_field("print_lines").offset;
constexpr uint16_t column = settings_field("column").offset;
constexpr uint16_t mouse_present = settings_field("mouse_present").offset;

// text_attr to bar_fg: the colours that F3 saves into the program's file.
constexpr uint16_t colour_count = static_cast<uint16_t>(bar_fg + 1 - text_attr);

// The tail after the text: BEL, NUL, Ctrl-Z, then the banner line and two
// CR LF pairs, which end the image.
constexpr uint8_t text_end_print = 0x07;
constexpr uint8_t text_end_show = 0x00;
constexpr uint8_t end_of_file = 0x1A;
constexpr char banner[] = "MIRALD v 2.01 - document autoaffiche";
constexpr uint16_t tail_size = 3 + sizeof banner - 1 + 4;
// Blank lines that text preparation may write from the NUL on.
constexpr uint16_t filler_room = 49;
// Stack that the program keeps below the top of its segment.
constexpr uint16_t stack_room = 2048;
// The text rows: how many, and how render_text lays a line into one, each
// byte taking a column, a TAB four, and only the first 80 columns shown.
constexpr uint16_t text_rows = 23;
constexpr uint16_t row_columns = 80;
constexpr uint16_t tab_columns = 4;

}  // namespace mirald::image
