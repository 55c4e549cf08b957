// `mirald info COPY.COM`: says what a copy is and whether it holds together;
// with --fields, also its settings block field by field and where its
// regions lie.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "cli/colour_saving.h"
#include "cli/commands.h"
#include "cli/copy_file.h"
#include "cli/option_scanner.h"
#include "cli/standard_output.h"
#include "cli/usage_error.h"
#include "maker/colour_parsing.h"
#include "maker/copy_reader.h"
#include "program/core/image_layout.h"
#include "text/visible_text.h"

namespace mirald::cli {
namespace {

constexpr std::string_view command = "mirald info";
constexpr std::string_view synopsis =
    "usage: mirald info COPY.COM [--fields]\n"
    "says what a copy is and whether it holds together.\n";

struct Request {
  bool help = false;
  std::string copy;
  bool fields = false;
};

// The action keeps a reference to `r`, so the Request has to outlive the table; parse() and help()
// both use the table within the Request's lifetime.
OptionTable options(Request& r) {
  return {{"--fields",
           {},
           Option::Takes::nothing,
           {},
           "then every field and region of the copy",
           [&](const std::string&) { r.fields = true; }}};
}

std::string help() {
  // help_text() reads only the names and texts of the table and calls no action, so nothing is
  // ever stored in this Request.
  Request unused;
  return help_text(synopsis, options(unused));
}

Request parse(std::span<const std::string> args) {
  Request r;
  const CommandLine line = scan_options(args, options(r));
  r.help = line.help;
  r.copy = line.single_operand("no copy named");
  return r;
}

// `digits` is a least width, not a limit: hex(10, 4) gives 0x000A, while a value that needs more
// digits is shown whole, as hex(0x12345, 4) gives 0x12345.
std::string hex(std::size_t value, int digits) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%0*zX", digits, value);
  return buf;
}

std::string byte_field(std::uint8_t value) {
  return hex(value, 2) + " (" + std::to_string(value) + ")";
}
std::string word_field(std::uint16_t value) {
  return hex(value, 4) + " (" + std::to_string(value) + ")";
}

// Printable ASCII as it is, any other byte as \xNN.
template <typename Bytes>
std::string escaped(const Bytes& bytes, std::size_t count) {
  std::string shown;
  for (std::size_t i = 0; i < count; ++i) {
    // The cast keeps a signed char from comparing as negative, so the template serves strings and
    // byte spans alike. The quote and the backslash are escaped as well, so a backslash in the
    // result always begins an escape: byte 0x0A comes out as \x0A.
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\')
      shown += static_cast<char>(b);
    else
      shown += "\\x" + hex(b, 2).substr(2);
  }
  return shown;
}

// The bytes of a path field, the trailing NULs counted.
std::string path_field(std::span<const std::uint8_t> bytes) {
  // Only the NULs at the end are dropped and counted; one between other bytes is shown as \x00. A
  // field of 8 bytes holding A.TXT and three NULs gives "A.TXT" + 3 NUL, and one of NULs alone
  // gives empty quotes and + 8 NUL.
  std::size_t used = bytes.size();
  while (used > 0 && bytes[used - 1] == 0) --used;
  return "\"" + escaped(bytes, used) + "\" + " + std::to_string(bytes.size() - used) + " NUL";
}

// A settings field as its size says: a byte, a little-endian word or a path.
std::string settings_value(std::span<const std::uint8_t> copy, const image::SettingsField& field) {
  const std::span<const std::uint8_t> bytes = copy.subspan(field.offset, field.size);
  switch (field.size) {
    case 1:
      return byte_field(bytes[0]);
    case 2:
      // The low byte comes first: bytes 0x34 0x12 are shown as 0x1234 (4660).
      return word_field(static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8));
    default:
      return path_field(bytes);
  }
}

// settings_value() takes whatever is neither one nor two bytes long for a path, so a field of a
// new size would be printed as text; this stops the build instead.
static_assert(std::ranges::all_of(image::settings_fields,
                                  [](const image::SettingsField& field) {
                                    return field.size == 1 || field.size == 2 ||
                                           field.size == image::path_size;
                                  }),
              "every settings field is a byte, a word or a path");

// The low four bits are the foreground and the high four the background, so 0x1F gives the name of
// colour 15 on that of colour 1.
std::string colours(std::uint8_t attr) {
  return std::string(maker::colour_name(attr & 0x0F)) + " on " +
         std::string(maker::colour_name(attr >> 4));
}

// What a person wants to know first: what the copy is called and holds,
// how it looks and behaves, and whether it is sound.
void summary(std::ostream& out, const std::filesystem::path& file,
             std::span<const std::uint8_t> copy, const maker::CopyDescription& d) {
  out << escaped(d.program_path.name, d.program_path.name.size()) << ": a copy of "
      << escaped(d.text_path.name, d.text_path.name.size()) << ", " << d.size << " bytes\n";
  // A bare file name has an empty parent path; "." stands for the current directory then.
  const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : ".";
  if (const auto elsewhere = colours_saved_elsewhere(file, dir, d.program_path.name))
    out << "  warning: " << *elsewhere << '\n';
  // subspan() needs the whole text inside the copy, so a text that would run past the end is told
  // as not found, as is one with no known start.
  if (d.text_start && *d.text_start + d.text_length <= copy.size()) {
    const auto text = copy.subspan(*d.text_start, d.text_length);
    // Line feeds end lines, and a last line without one counts too: "a\nb" has one line feed but
    // two lines, "a\n" has one line, an empty text none.
    std::size_t lines = static_cast<std::size_t>(std::ranges::count(text, '\n'));
    if (!text.empty() && text.back() != '\n') ++lines;
    out << "  text: " << d.text_length << " bytes in " << lines << (lines == 1 ? " line" : " lines")
        << '\n';
  } else {
    out << "  text: not found\n";
  }
  out << "  colours: text " << colours(d.text_attr) << ", bars " << colours(d.bar_attr) << '\n';
  out << "  mouse: " << (d.mouse_present ? "used when a driver answers" : "not used") << '\n';
  out << "  pages: "
      << (d.page_length ? std::to_string(d.page_length) + " lines each" : "no page breaks") << '\n';
  out << "  sound: " << (d.sound() ? "yes" : "no") << '\n';
  for (const std::string& fault : d.faults) out << "  fault: " << fault << '\n';
}

// `copy` holds at least the settings block, as read_copy made sure.
void print(std::ostream& out, std::span<const std::uint8_t> copy, const maker::CopyDescription& d) {
  const auto line = [&](std::string_view name, const std::string& value) {
    out << name << ": " << value << '\n';
  };
  line("size", std::to_string(d.size) + " bytes");
  line("start_up", hex(d.start_up, 4) + " (jump at 0x0000)");
  for (const image::SettingsField& field : image::settings_fields) {
    const std::string_view name = field.name;
    std::string value = settings_value(copy, field);
    if (name == "page_length" && d.page_length == 0) value += " no page breaks";
    line(name, value);
    // The start of the text is not a settings field but part of the description, so it is slipped
    // in after the length it belongs with. The memory address is the file offset plus
    // image::load_offset.
    if (name == "text_length")
      line("text_start", d.text_start ? hex(*d.text_start, 4) + " (memory " +
                                            hex(*d.text_start + image::load_offset, 4) + ")"
                                      : "not found");
  }
  line("text_name", escaped(d.text_path.name, d.text_path.name.size()));
  line("program_name", escaped(d.program_path.name, d.program_path.name.size()));
  line("code", d.same_program ? "the embedded program's" : "another build's");

  out << "regions:\n";
  const auto region = [&](std::size_t offset, const std::string& name) {
    out << "  " << hex(offset, 4) << ' ' << name << '\n';
  };
  region(image::jump, "jump");
  region(image::settings, "settings");
  region(image::bottom_bar_text, "bottom_bar_text");
  region(image::reserved, "reserved");
  region(image::help_window, "help_window");
  region(image::exists_window, "exists_window");
  region(image::ready_window, "ready_window");
  region(image::write_error_window, "write_error_window");
  region(image::not_found_window, "not_found_window");
  region(image::printer_window, "printer_window");
  region(image::ascii_keys, "ascii_keys");
  region(image::ascii_handlers, "ascii_handlers");
  region(image::scan_keys, "scan_keys");
  region(image::scan_key_count, "scan_key_count");
  region(image::scan_handlers, "scan_handlers");
  // The regions around the text are reckoned from its start. With a start of 0x2000 and 0x10 bytes
  // of text, the code's last byte is at 0x1FFD, CR LF at 0x1FFE, the three closing bytes at 0x2010
  // and the banner at 0x2013. Without a start only the beginning of the code is told.
  if (d.text_start) {
    const std::size_t start = *d.text_start;
    region(image::code, "code, to " + hex(start - 3, 4));
    region(start - 2, "CR LF");
    region(start, "text");
    region(start + d.text_length, "BEL NUL Ctrl-Z");
    region(start + d.text_length + 3, "banner");
  } else {
    region(image::code, "code");
  }
  region(d.size, "end of file");
  if (d.sound()) {
    out << "sound: yes\n";
    return;
  }
  out << "sound: no\n";
  for (const std::string& fault : d.faults) out << "  " << fault << '\n';
}

}  // namespace

int info_command(std::span<const std::string> args) {
  Request request;
  if (const auto status =
          read_command_line(command, synopsis, help, request, [&] { return parse(args); }))
    return *status;
  try {
    const std::vector<std::uint8_t> copy = load_copy(request.copy);
    const maker::CopyDescription d = maker::read_copy(copy);
    std::ostringstream out;
    summary(out, request.copy, copy, d);
    if (request.fields) {
      out << '\n';
      print(out, copy, d);
    }
    if (print_for(command, out.str()) != 0) return 2;
    // A copy with faults is still described in full on standard output; the message and status 2
    // come after it. front() relies on at least one fault being listed whenever sound() is false.
    if (!d.sound()) {
      std::cerr << command << ": " << visible_text(request.copy)
                << ": not a sound copy: " << d.faults.front() << '\n';
      return 2;
    }
  } catch (const CopyFileError& e) {
    std::cerr << command << ": " << e.what() << '\n';
    return 2;
  }
  return 0;
}

}  // namespace mirald::cli
