// The nearest code page 437 form of a character that has none, as glibc's
// iconv transliterates it in the C.UTF-8 locale, whose tables know the
// typographic quotes, dashes, ligatures and accented capitals.
#pragma once

#include <iconv.h>
#include <locale.h>

#include <map>
#include <string>

namespace mirald {

class Transliterator {
 public:
  Transliterator();
  ~Transliterator();
  Transliterator(const Transliterator&) = delete;
  Transliterator& operator=(const Transliterator&) = delete;

  // The code page 437 bytes that stand for `c`, or empty when iconv knows
  // no form for it (it then gives only its '?').
  const std::string& nearest(char32_t c);

 private:
  locale_t locale_;
  iconv_t to_cp437_;
  std::map<char32_t, std::string> known_;
};

}  // namespace mirald
