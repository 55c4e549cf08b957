/*
 * Reads a file back as a copy, in two grades of failure. What shows that the file is no copy at
 * all throws NotACopy: its size, the first jump, the key count and the key tables. Damage to a
 * recognisable copy is gathered in `faults`, so that one reading reports several. The fixed fields
 * are read first, because the text length among them helps to find where the text starts, and that
 * start in turn bounds the code region that the jump and key tables must point into.
 */
#include "maker/copy_reader.h"

#include <algorithm>
#include <cstdio>

#include "maker/copy_tail.h"
#include "maker/dos_name.h"
#include "maker/segment_room.h"

namespace mirald::maker {
namespace {

constexpr std::uint8_t near_jump = 0xE9;
// The code region's CR LF and the three bytes that end the text.
constexpr std::size_t min_size = image::code + 2 + 3;

std::string hex(std::size_t value) {
  // Enough for "0x", the 16 digits of a 64-bit value and the NUL.
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%zX", value);
  return buf;
}

// The copy's bytes. Offsets given to at, word and path lie below min_size
// or within a range already checked against size().
class Bytes {
 public:
  explicit Bytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t size() const { return bytes_.size(); }
  std::uint8_t at(std::size_t offset) const { return bytes_[offset]; }
  std::uint16_t word(std::size_t offset) const {
    // Low byte first, the order in which put_word in the copy maker stores it.
    return static_cast<std::uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
  }
  // Whether `pattern` lies at `offset`, entirely within the bytes.
  bool holds(std::size_t offset, std::span<const std::uint8_t> pattern) const {
    // The offset is compared before the subtraction, which would otherwise wrap for an offset past
    // the end. Callers may therefore pass any offset, unlike with at, word and path.
    return offset <= bytes_.size() && pattern.size() <= bytes_.size() - offset &&
           std::equal(pattern.begin(), pattern.end(), bytes_.begin() + static_cast<long>(offset));
  }
  PathField path(std::size_t offset) const {
    PathField field{};
    std::copy_n(bytes_.begin() + static_cast<long>(offset), field.bytes.size(),
                field.bytes.begin());
    const auto name_begin = field.bytes.begin() + 2;
    // The name follows the two drive bytes. When no NUL is found it takes the whole rest of the
    // field, and check_path goes by that length.
    field.name.assign(name_begin, std::find(name_begin, field.bytes.end(), 0));
    return field;
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

constexpr std::uint8_t crlf[] = {'\r', '\n'};
// The product and its version, as every banner begins.
constexpr std::string_view banner_start = banner.substr(0, banner.find(" - "));
// The order matters: BEL, NUL, Ctrl-Z, as assemble appends them.
constexpr std::uint8_t text_end[] = {image::text_end_print, image::text_end_show,
                                     image::end_of_file};

// The last offset after a CR LF from which `length` text bytes lead to BEL
// NUL Ctrl-Z: the text holds neither NUL nor BEL and the banner no BEL NUL
// Ctrl-Z, so in a sound copy only the true start is found this way.
std::optional<std::size_t> search_text_start(const Bytes& bytes, std::size_t length) {
  // Keeps the subtraction below from wrapping when the stated length is longer than the file.
  if (bytes.size() < length + sizeof text_end) return std::nullopt;
  // The decrement happens in the condition, so the first start tried is one less than this value
  // and the last is just past the code region's smallest CR LF. For 5000 bytes and a length of
  // 1000, the first is 3997, which puts the end marks in the last three bytes.
  for (std::size_t start = bytes.size() - length - sizeof text_end + 1;
       start-- > image::code + sizeof crlf;) {
    if (bytes.holds(start + length, text_end) && bytes.holds(start - sizeof crlf, crlf))
      return start;
  }
  return std::nullopt;
}

// The entries are addresses in the running segment, where the PSP comes before the file: file
// offset 300h is stored as 400h. `code_end` is a file offset and the first offset no longer
// allowed.
void check_handlers(const Bytes& bytes, std::size_t table, std::size_t count, const char* what,
                    std::size_t code_end) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t target = bytes.word(table + 2 * i);
    // The lower bound is tested first, so that taking off psp_size cannot wrap.
    if (target < psp_size + image::code || target - psp_size >= code_end)
      throw NotACopy("the key tables are not where they belong: " + std::string(what) + " entry " +
                     std::to_string(i) + " at " + hex(table + 2 * i) + " points to " + hex(target) +
                     ", outside the code region");
  }
}

// Each check adds its own fault and goes on, so a field can be reported for a wrong drive byte and
// a bad name together.
void check_path(const PathField& field, const char* what, std::vector<std::string>& faults) {
  const std::string name(what);
  if (field.bytes[0] != ' ')
    faults.push_back(name + " byte 0 is " + hex(field.bytes[0]) +
                     ", not the blank that stands for the drive");
  if (field.bytes[1] != ':')
    faults.push_back(name + " byte 1 is " + hex(field.bytes[1]) + ", not ':'");
  if (field.name.size() > image::name_size) {
    faults.push_back(name + " holds no name of at most 12 characters ended by NUL bytes");
    // The checks below need a name that ends within the field.
    return;
  }
  if (const auto fault = dos_name_fault(field.name))
    faults.push_back(name + " does not hold a DOS 8.3 name: " + *fault);
  // Catches bytes left behind the first NUL, which the name itself does not show.
  if (!std::all_of(field.bytes.begin() + 2 + static_cast<long>(field.name.size()),
                   field.bytes.end(), [](std::uint8_t b) { return b == 0; }))
    faults.push_back(name + " is not filled with NUL bytes after its name");
}

// After Ctrl-Z: the banner line, beginning with the product and its
// version, and the two CR LF pairs that end the file.
void check_banner(const Bytes& bytes, std::size_t start, std::vector<std::string>& faults) {
  const std::span<const std::uint8_t> product(
      reinterpret_cast<const std::uint8_t*>(banner_start.data()), banner_start.size());
  const std::size_t min_size = banner_start.size() + sizeof crlf * 2;
  // `holds` comes first because it makes sure that `start` is within the file before it is
  // subtracted from the size.
  if (!bytes.holds(start, product) || bytes.size() - start < min_size)
    faults.push_back("the banner after Ctrl-Z does not begin with \"" + std::string(banner_start) +
                     "\"");
  else if (!bytes.holds(bytes.size() - 4, crlf) || !bytes.holds(bytes.size() - 2, crlf))
    faults.push_back("the file does not end with two CR LF pairs after the banner");
}

// `start` must be at least 2, as the CR LF before it is looked up by subtraction.
void check_text(const Bytes& bytes, std::size_t start, std::uint16_t length,
                std::vector<std::string>& faults) {
  if (!bytes.holds(start - sizeof crlf, crlf))
    faults.push_back("the code region does not end with CR LF at " + hex(start - sizeof crlf));
  const std::size_t end = start + length;
  if (end > bytes.size()) {
    faults.push_back("text_length " + std::to_string(length) + " runs past the end of the file");
    // The loop over the text reads every byte up to `end`, so it must not run when that lies
    // outside the file.
    return;
  }
  if (!bytes.holds(end, text_end)) {
    faults.push_back("text_length " + std::to_string(length) +
                     " does not lead to BEL NUL Ctrl-Z after the text, at " + hex(end));
  } else {
    // The banner is looked for only behind end marks that were found; without them its place is
    // unknown, and a second fault would say nothing new.
    check_banner(bytes, end + sizeof text_end, faults);
  }
  for (std::size_t i = start; i < end; ++i) {
    const std::uint8_t b = bytes.at(i);
    if (b == image::text_end_show || b == image::text_end_print) {
      faults.push_back(std::string("the text holds a ") +
                       (b == image::text_end_show ? "NUL" : "BEL") + " at " + hex(i) +
                       ", which ends it early");
      // One such byte is enough to report, and a damaged text could hold thousands.
      break;
    }
  }
  // The same measure that text_room uses, here applied to the whole file with its tail.
  if (segment_need(bytes.size()) > segment_size)
    faults.push_back(
        "the copy leaves no room in its 64 KB segment for the filler lines and the "
        "stack");
}

}  // namespace

CopyDescription read_copy(std::span<const std::uint8_t> raw,
                          std::span<const std::uint8_t> program) {
  const Bytes bytes(raw);
  // Has to come before any other read: the fixed offsets used below are not checked one by one,
  // but rely on this size.
  if (bytes.size() < min_size)
    throw NotACopy("too short for a copy: " + std::to_string(bytes.size()) +
                   " bytes, while a copy has at least " + std::to_string(min_size));
  if (bytes.at(image::jump) != near_jump)
    throw NotACopy("no near jump (E9) at offset 0: " + hex(bytes.at(image::jump)));
  if (bytes.at(image::scan_key_count) != image::scan_key_entries)
    throw NotACopy("the key tables are not where they belong: scan_key_count at " +
                   hex(image::scan_key_count) + " is " +
                   std::to_string(bytes.at(image::scan_key_count)) + ", not " +
                   std::to_string(image::scan_key_entries));

  CopyDescription d{};
  d.size = bytes.size();
  // A near jump counts from the byte after its three, so a displacement of 0100h at offset 0 leads
  // to 0103h. The cast wraps at 16 bits as the processor does, which makes backward jumps come out
  // right.
  d.start_up = static_cast<std::uint16_t>(image::jump + 3 + bytes.word(image::jump + 1));
  d.text_attr = bytes.at(image::text_attr);
  d.bar_attr = bytes.at(image::bar_attr);
  d.text_bg = bytes.at(image::text_bg);
  d.text_fg = bytes.at(image::text_fg);
  d.bar_bg = bytes.at(image::bar_bg);
  d.bar_fg = bytes.at(image::bar_fg);
  d.window_attr = bytes.at(image::window_attr);
  d.alert_attr = bytes.at(image::alert_attr);
  d.exit_attr = bytes.at(image::exit_attr);
  d.page_length = bytes.at(image::page_length);
  d.text_path = bytes.path(image::text_path);
  d.program_path = bytes.path(image::program_path);
  d.text_length = bytes.word(image::text_length);
  d.extract_handle = bytes.word(image::extract_handle);
  d.program_handle = bytes.word(image::program_handle);
  d.last_top = bytes.word(image::last_top);
  d.top = bytes.word(image::top);
  d.video_segment = bytes.word(image::video_segment);
  d.row_end = bytes.word(image::row_end);
  d.print_lines = bytes.word(image::print_lines);
  d.column = bytes.word(image::column);
  d.mouse_present = bytes.at(image::mouse_present);

  // The comparison begins at image::code, as the settings before it differ from copy to copy. The
  // size tests come first and keep std::equal within both ranges.
  d.same_program =
      program.size() > image::code && bytes.size() >= program.size() &&
      std::equal(program.begin() + image::code, program.end(), raw.begin() + image::code);
  // With the same program the text must begin where the image ends, whatever text_length says, so
  // a wrong length is still reported against the true start. With another program only the length
  // can lead to the text.
  d.text_start =
      d.same_program ? std::optional(program.size()) : search_text_start(bytes, d.text_length);
  // The CR LF before the text is not code. When no text was found the whole file serves as the
  // bound, so the jump and the tables are still checked, though less strictly.
  const std::size_t code_end = d.text_start ? *d.text_start - sizeof crlf : bytes.size();
  if (d.start_up < image::code || d.start_up >= code_end)
    throw NotACopy("the jump at offset 0 leads to " + hex(d.start_up) +
                   ", outside the code region");
  check_handlers(bytes, image::ascii_handlers, image::ascii_key_entries, "ascii_handlers",
                 code_end);
  check_handlers(bytes, image::scan_handlers, image::scan_key_entries, "scan_handlers", code_end);

  // A text that cannot be found is only a fault, and the description keeps the fields read so far.
  if (d.text_start)
    check_text(bytes, *d.text_start, d.text_length, d.faults);
  else
    d.faults.push_back("no CR LF in the file is followed by text_length (" +
                       std::to_string(d.text_length) +
                       ") bytes and BEL NUL Ctrl-Z: the text cannot be found");
  check_path(d.text_path, "text_path", d.faults);
  check_path(d.program_path, "program_path", d.faults);
  return d;
}

}  // namespace mirald::maker
