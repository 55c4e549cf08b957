// Readable, stable names for the cases of a parameterised suite, so that
// `ctest -N` and a failure say which case it is instead of dumping the
// case's bytes. A case with a `name` (letters, digits and '_') is named and
// printed by it; a case that is a text, or has a `text` and no `name`, by
// that text; any other case by a function label(c) written beside it.
//
//   namespace { using test::PrintTo; ... }
//   INSTANTIATE_TEST_SUITE_P(Prefix, Suite, testing::ValuesIn(cases), case_name);
#pragma once

#include <gtest/gtest.h>

#include <concepts>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/utf8.h"

namespace mirald::test {

template <class Case>
concept NamedCase = requires(const Case& c) {
  { c.name } -> std::convertible_to<std::string_view>;
};

template <class Case>
concept TextCase = !NamedCase<Case> && requires(const Case& c) {
  { c.text } -> std::convertible_to<std::string_view>;
};

// A case of neither kind gets a name from a function `label(c)` beside it.
template <class Case>
concept LabelledCase = requires(const Case& c) {
  { label(c) } -> std::convertible_to<std::string>;
};

// Calls `f(c, true)` for each ASCII or well-formed UTF-8 character of
// `text` and `f(byte, false)` for each other byte.
template <class F>
void for_each_character(std::string_view text, F f) {
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const utf8::Decoded d = utf8::decode(bytes, pos);
    if (d.fault == utf8::Fault::none) {
      f(d.c, d.c >= 0x80);
      pos += d.size;
    } else {
      f(bytes[pos++], false);
    }
  }
}

// "A*.TXT" gives "A_2A_2ETXT": letters and digits as they are, a
// character beyond ASCII as '_' and its code point ("_U00E9"), every other
// byte as '_' and its two hex digits; "Empty" for "".
inline std::string name_of_text(std::string_view text) {
  if (text.empty()) return "Empty";
  std::string name;
  for_each_character(text, [&](char32_t c, bool utf8) {
    char code[12];
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
      name += static_cast<char>(c);
    else if (utf8)
      name += (std::snprintf(code, sizeof code, "_U%04X", static_cast<unsigned>(c)), code);
    else
      name += (std::snprintf(code, sizeof code, "_%02X", static_cast<unsigned>(c)), code);
  });
  return name;
}

// Command-line words as one text, for name_of_text: "--mono COPY.COM".
inline std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

// In double quotes, with '"', '\\', LF, CR and TAB escaped as in C, a
// character beyond ASCII as \u{00E9} and every other byte outside printable
// ASCII as \xNN.
inline std::string quoted(std::string_view text) {
  std::string out = "\"";
  for_each_character(text, [&](char32_t c, bool utf8) {
    char code[16];
    if (c == '"' || c == '\\')
      out += '\\', out += static_cast<char>(c);
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else if (c >= 0x20 && c < 0x7F)
      out += static_cast<char>(c);
    else if (utf8)
      out += (std::snprintf(code, sizeof code, "\\u{%04X}", static_cast<unsigned>(c)), code);
    else
      out += (std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(c)), code);
  });
  return out + '"';
}

inline std::string_view text_of(std::string_view text) { return text; }
template <TextCase Case>
std::string_view text_of(const Case& c) {
  return c.text;
}

// The fourth argument of INSTANTIATE_TEST_SUITE_P: by the case's name.
inline constexpr auto case_name = []<NamedCase Case>(const testing::TestParamInfo<Case>& info) {
  return std::string(std::string_view(info.param.name));
};

// By the case's text, for cases that have no name.
inline constexpr auto text_name = [](const auto& info) {
  return name_of_text(text_of(info.param));
};

// By the case's label(c).
inline constexpr auto label_name = []<LabelledCase Case>(const testing::TestParamInfo<Case>& info) {
  return std::string(label(info.param));
};

// GoogleTest finds these through a using-declaration in the case's namespace.
template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* os) {
  *os << std::string_view(c.name);
}
template <TextCase Case>
void PrintTo(const Case& c, std::ostream* os) {
  *os << quoted(c.text);
}
template <LabelledCase Case>
requires(!NamedCase<Case> && !TextCase<Case>) void PrintTo(const Case& c, std::ostream* os) {
  *os << label(c);
}

}  // namespace mirald::test
