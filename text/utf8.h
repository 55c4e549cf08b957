// Reading UTF-8 one character at a time, with each fault that RFC 3629
// refuses told apart, and writing it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace mirald::utf8 {

enum class Fault {
  none,
  bad_lead,        // a byte that cannot begin a character
  cut_short,       // a lead byte without all its continuation bytes
  overlong,        // a longer form than the value needs
  surrogate,       // U+D800 to U+DFFF
  beyond_unicode,  // above U+10FFFF
};

struct Decoded {
  char32_t c;  // the value; for bad_lead and cut_short the lead byte
  std::size_t size;
  Fault fault;
};

// The character that begins at `pos` (< text.size()). A faulty sequence is
// reported with the size that it claims, or 1 for a bad lead byte; cut_short
// gives the bytes up to the first one that is not a continuation.
Decoded decode(std::span<const std::uint8_t> text, std::size_t pos);

// Appends `c` to `out` as UTF-8.
void append(std::string& out, char32_t c);

}  // namespace mirald::utf8
