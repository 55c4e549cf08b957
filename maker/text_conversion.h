// Turns a user's text into the bytes that a copy carries: code page 437 with
// CR LF line ends, free of the two bytes that end the text in the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "maker/copy_options.h"
#include "maker/line_layout.h"
#include "maker/make_error.h"

namespace mirald::maker {

// A character of the user's text, how often it occurs and where first.
struct CharacterTally {
  char32_t c;  // for a text read as code page 437, the byte
  std::size_t count;
  TextPosition first;
};

struct Replacement : CharacterTally {
  std::string by;  // code page 437 bytes
};

struct Unconvertible : CharacterTally {
  enum class Why { no_form, control, ends_on_screen, ends_on_printer } why;
  std::string nearest;  // what transliteration would give, code page 437 bytes; may be empty
};

// Each character that stops a text from going into a copy, in the order in
// which they first occur.
class UnconvertibleText : public MakeError {
 public:
  explicit UnconvertibleText(std::vector<Unconvertible> characters);
  const std::vector<Unconvertible>& characters() const { return characters_; }

 private:
  std::vector<Unconvertible> characters_;
};

// What became of a text on its way into a copy, which the user is told.
struct TextNotes {
  std::vector<Replacement> replaced;     // by transliteration, in order of first occurrence
  std::vector<Replacement> substituted;  // by TextOptions::substitute
  // Control bytes that the screen does not show: taken as they are from code
  // page 437, or read from their control pictures.
  std::vector<Replacement> unseen;
  std::vector<LongLine> long_lines;  // wider than the screen once converted
  // Why a text given as code page 437 is probably not (see cp437_doubt).
  std::string encoding_doubt;
  // A last line without a line end after 23 or more lines, kept so by
  // keep_line_ends: the program never shows it.
  bool last_line_hidden = false;
};

struct CopyText : TextNotes {
  std::string bytes;
  std::vector<TextPosition> from;  // where each byte comes from in the user's text
  // Where the first character lies whose bytes go beyond `room`, if any.
  std::optional<TextPosition> overflow;
};

// UTF-8 input (read through iconv first when `options.from` names an
// encoding) loses a leading BOM and is converted character by character;
// code page 437 input is taken byte for byte. Bare LFs become CR LF and a
// last line gets a CR LF unless `keep_line_ends`. Throws MakeError at the
// first invalid UTF-8 sequence, and UnconvertibleText when characters have
// no place in a copy (no code page 437 form, or no transliteration when
// asked for one and no substitute; control characters that the screen does
// not show; NUL and BEL, which end the text in the program). The control
// pictures of bytes other than TAB, LF and FF are read as those bytes.
CopyText copy_text(std::span<const std::uint8_t> text, const TextOptions& options,
                   std::size_t room);

// The byte that `character` (UTF-8; empty for the default '?') stands for
// in --substitute: one that the screen shows. Throws MakeError.
std::uint8_t substitute_byte(std::string_view character);

}  // namespace mirald::maker
