// Text quoted in a message, made safe to print on a terminal: what would
// move the cursor, change the terminal's state or reorder the line around
// it is shown by its code point instead.
#pragma once

#include <string>
#include <string_view>

namespace mirald {

// "U+00C0", with at least four hex digits.
std::string code_point(char32_t c);

// Control characters (C0, DEL, C1), the bidirectional marks, embeddings,
// overrides and isolates, the line and paragraph separators, and the
// characters that show nothing: the soft hyphen, the zero-width ones, the
// invisible operators, the byte order mark, the interlinear annotation
// marks and the tags.
bool shown_by_code_point(char32_t c);

// `text` (meant as UTF-8) with each character that shown_by_code_point
// names written as U+XXXX and each byte that is not UTF-8 as \xNN.
std::string visible_text(std::string_view text);

// One character as visible_text shows it.
std::string visible_char(char32_t c);

}  // namespace mirald
