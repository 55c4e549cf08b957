/*
 * Builds copies by taking the program image, overwriting its settings block in place and appending
 * the text, its end marks and the banner. Both entry points check names and colours, convert the
 * text, and then hand it to assemble, whole or in pieces. A text that does not fit is an error for
 * a single copy, and is cut at line ends for a split one. The notes about the conversion are moved
 * into the first copy last, once the converted text is no longer needed.
 */
#include "maker/copy_maker.h"

#include <algorithm>

#include "maker/copy_tail.h"
#include "maker/dos_name.h"
#include "maker/make_error.h"
#include "maker/path_field.h"
#include "maker/segment_room.h"
#include "maker/text_conversion.h"
#include "program/core/image_layout.h"

namespace mirald::maker {
namespace {

// Low byte first, as the 8086 reads a word: 1234h is stored as 34h 12h.
void put_word(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put_path(std::vector<std::uint8_t>& bytes, std::size_t offset, const std::string& name) {
  std::ranges::copy(path_field(name), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The six bytes lie together from text_attr on, so each index is an image offset less text_attr. A
// pair that is not given keeps the program's own bytes, and full settings replace all six, which
// is why they exclude the pairs.
ColourBytes colours(const CopyOptions& options, std::span<const std::uint8_t> program) {
  if (options.settings && (options.text_colours || options.bar_colours))
    throw MakeError(
        "--settings gives all six colour bytes and cannot be combined with --text-colours or "
        "--bar-colours");
  if (options.settings) return *options.settings;
  ColourBytes c;
  std::copy_n(program.begin() + image::text_attr, c.size(), c.begin());
  // The background goes into the high four bits: foreground 7 on background 1 gives 1 * 16 + 7 =
  // 23, or 17h.
  const auto attr = [](ColourPair p) { return static_cast<std::uint8_t>(p.bg * 16 + p.fg); };
  if (const auto t = options.text_colours) {
    c[image::text_attr - image::text_attr] = attr(*t);
    c[image::text_bg - image::text_attr] = t->bg;
    c[image::text_fg - image::text_attr] = t->fg;
  }
  if (const auto b = options.bar_colours) {
    c[image::bar_attr - image::text_attr] = attr(*b);
    c[image::bar_bg - image::text_attr] = b->bg;
    c[image::bar_fg - image::text_attr] = b->fg;
  }
  return c;
}

}  // namespace

std::size_t text_room(std::span<const std::uint8_t> program) {
  const std::size_t used = segment_need(program.size() + tail_size);
  // The sizes are unsigned, so a program that already fills the segment has to give 0 here; the
  // subtraction would wrap to a huge room.
  return used >= segment_size ? 0 : segment_size - used;
}

std::size_t text_input_limit(std::span<const std::uint8_t> program) {
  constexpr std::size_t bom_size = 4;
  constexpr std::size_t widest_character = 4;
  // A room of 1000 bytes gives 4 + 4 * 1000 = 4004.
  return bom_size + widest_character * text_room(program);
}

namespace {

// The two names as the path fields hold them, and what to warn of.
std::pair<std::string, std::string> checked_names(const std::string& program_name,
                                                  const std::string& text_name,
                                                  std::vector<std::string>* warnings = nullptr) {
  const std::string program_dos = checked_dos_name(program_name, "program name");
  const std::string text_dos = checked_dos_name(text_name, "text name");
  // Compared in the form that checked_dos_name returns, which is also what the path fields
  // receive, rather than as the user typed them.
  if (text_dos == program_dos)
    throw MakeError("the text name " + text_dos +
                    " is the copy's own name: F2 would write the text over the program");
  // checked_text passes no list, so its early check only throws; assemble passes one and collects
  // the warnings for each copy.
  if (!warnings) return {program_dos, text_dos};
  if (!program_dos.ends_with(".COM"))
    warnings->push_back("the program name " + program_dos +
                        " does not end in .COM: DOS will not run the copy under it");
  if (runs_as_program(text_dos))
    warnings->push_back("the text name " + text_dos +
                        " is that of a program: DOS may try to run the file that F2 writes");
  return {program_dos, text_dos};
}

// The program with its settings block filled in, then `text` and the tail;
// the warnings about the names.
Copy assemble(std::string_view text, const std::string& program_name, const std::string& text_name,
              const CopyOptions& options, std::span<const std::uint8_t> program) {
  // Settings are written at fixed image offsets while the bytes are still just the program;
  // everything after them is appended. The settings block gets the checked names, whereas
  // program_name and text_name keep the spelling they were given.
  Copy copy;
  const auto [program_dos, text_dos] = checked_names(program_name, text_name, &copy.warnings);
  copy.program_name = program_name;
  copy.text_name = text_name;
  copy.bytes.assign(program.begin(), program.end());
  std::ranges::copy(colours(options, program), copy.bytes.begin() + image::text_attr);
  copy.bytes[image::page_length] = options.page_length;
  put_path(copy.bytes, image::text_path, text_dos);
  put_path(copy.bytes, image::program_path, program_dos);
  // The length field is one word. The cast loses nothing as long as the text is within text_room,
  // which is less than the 64 KB segment.
  put_word(copy.bytes, image::text_length, static_cast<std::uint16_t>(text.size()));
  // Only switching the mouse off writes here; otherwise the byte keeps the value in the program
  // image.
  if (!options.mouse) copy.bytes[image::mouse_present] = 0;
  copy.bytes.insert(copy.bytes.end(), text.begin(), text.end());
  // read_copy looks for these three bytes in this order directly after the text, and for the
  // banner directly after them.
  copy.bytes.push_back(image::text_end_print);
  copy.bytes.push_back(image::text_end_show);
  copy.bytes.push_back(image::end_of_file);
  copy.bytes.insert(copy.bytes.end(), banner.begin(), banner.end());
  copy.bytes.insert(copy.bytes.end(), tail_end.begin(), tail_end.end());
  return copy;
}

// The names and colours are refused before the text is read through, so
// that their fault is told first.
CopyText checked_text(std::span<const std::uint8_t> text, const CopyOptions& options,
                      std::span<const std::uint8_t> program) {
  // Both results are dropped: these calls are made for what they throw. assemble computes the
  // values again when it needs them.
  checked_names(options.program_name, options.text_name);
  colours(options, program);
  return copy_text(text, options, text_room(program));
}

// Where each copy's text ends: after the last line end that leaves at most
// `room` bytes since the one before.
std::vector<std::size_t> cuts(const CopyText& converted, std::size_t room) {
  std::vector<std::size_t> ends;
  const std::string& bytes = converted.bytes;
  // Each piece takes as many whole lines as fit. With a room of 10 and LFs at 3, 8 and 14 in a
  // text of 15 bytes, the first piece ends at 9 and the remaining 6 bytes make the second. An
  // empty text gives no ends at all.
  for (std::size_t start = 0; start < bytes.size(); start = ends.back()) {
    if (bytes.size() - start <= room) {
      ends.push_back(bytes.size());
      break;
    }
    // The search starts at the last byte the piece could hold, so the LF itself counts towards the
    // room.
    const std::size_t lf = bytes.rfind('\n', start + room - 1);
    // An LF before `start` belongs to an earlier piece, which means that the line beginning at
    // `start` does not fit. The error points to where that line begins in the user's text.
    if (lf == std::string::npos || lf < start)
      throw MakeError("the line is longer than the " + std::to_string(room) +
                          " bytes of text that a copy holds, and --split cuts only at line ends",
                      converted.from[start]);
    ends.push_back(lf + 1);
  }
  if (ends.size() > max_split_copies)
    throw MakeError("the text needs " + std::to_string(ends.size()) + " copies of at most " +
                    std::to_string(room) + " bytes of text, and --split makes at most " +
                    std::to_string(max_split_copies));
  return ends;
}

}  // namespace

std::string numbered(const std::string& name, std::size_t n) {
  const std::size_t dot = name.rfind('.');
  // A name without a dot gets the number at its end: "README" with 3 becomes "README3".
  const std::size_t at = dot == std::string::npos ? name.size() : dot;
  return name.substr(0, at) + std::to_string(n) + name.substr(at);
}

Copy make_copy(std::span<const std::uint8_t> text, const CopyOptions& options,
               std::span<const std::uint8_t> program) {
  const std::size_t room = text_room(program);
  CopyText converted = checked_text(text, options, program);
  if (converted.overflow)
    throw MakeError("the text is too long: " + std::to_string(converted.bytes.size()) +
                        " bytes once converted, and a copy holds at most " + std::to_string(room) +
                        " (the 64 KB segment less 256 PSP, " + std::to_string(program.size()) +
                        " program, " + std::to_string(tail_size) + " tail, " +
                        std::to_string(image::filler_room) + " filler and " +
                        std::to_string(image::stack_room) +
                        " stack); this is the first character that does not fit, and --split "
                        "cuts the text into copies that hold it",
                    converted.overflow);
  Copy copy = assemble(converted.bytes, options.program_name, options.text_name, options, program);
  // Assigns the TextNotes part only, so the bytes, names and warnings from assemble stay. It has
  // to follow assemble, which reads the converted text that is moved from here.
  static_cast<TextNotes&>(copy) = std::move(converted);
  return copy;
}

// An overflow noted by the conversion is no error here, since cuts divides the whole converted
// text and does its own checks of length.
std::vector<Copy> make_split_copies(std::span<const std::uint8_t> text, const CopyOptions& options,
                                    std::span<const std::uint8_t> program) {
  const std::size_t room = text_room(program);
  CopyText converted = checked_text(text, options, program);
  const std::vector<std::size_t> ends = cuts(converted, room);
  std::vector<Copy> copies;
  std::size_t start = 0;
  for (const std::size_t end : ends) {
    const std::size_t n = copies.size() + 1;
    const bool one = ends.size() == 1;
    Copy copy =
        assemble(std::string_view(converted.bytes).substr(start, end - start),
                 one ? options.program_name : numbered(options.program_name, n),
                 one ? options.text_name : numbered(options.text_name, n), options, program);
    copy.text_size = end - start;
    // `from` is indexed by converted byte, so the piece's last byte is at end - 1, and `end`
    // itself already belongs to the next piece.
    if (end > start) copy.lines = {converted.from[start].line, converted.from[end - 1].line};
    copies.push_back(std::move(copy));
    start = end;
  }
  if (copies.empty())
    copies.push_back(assemble({}, options.program_name, options.text_name, options, program));
  // The loop above reads converted.bytes and converted.from for every piece, so they may be moved
  // only after it.
  static_cast<TextNotes&>(copies.front()) = std::move(converted);
  return copies;
}

}  // namespace mirald::maker
