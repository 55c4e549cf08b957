#include "text/transliteration.h"

#include <algorithm>
#include <stdexcept>

namespace mirald {

// The transliteration tables are the thread's LC_CTYPE's; C.UTF-8 is set
// for the conversion alone, leaving the process's own locale as it is.
Transliterator::Transliterator()
    : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))),
      to_cp437_(iconv_open("CP437//TRANSLIT", "UTF-32LE")) {
  if (to_cp437_ == reinterpret_cast<iconv_t>(-1)) {
    if (locale_) freelocale(locale_);
    throw std::runtime_error("iconv cannot convert to code page 437");
  }
}

Transliterator::~Transliterator() {
  iconv_close(to_cp437_);
  if (locale_) freelocale(locale_);
}

const std::string& Transliterator::nearest(char32_t c) {
  if (const auto it = known_.find(c); it != known_.end()) return it->second;
  unsigned char in[4] = {static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 8),
                         static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 24)};
  char out[32];
  char* inp = reinterpret_cast<char*>(in);
  char* outp = out;
  std::size_t in_left = sizeof in;
  std::size_t out_left = sizeof out;
  const locale_t before = locale_ ? uselocale(locale_) : nullptr;
  iconv(to_cp437_, nullptr, nullptr, nullptr, nullptr);
  const std::size_t done = iconv(to_cp437_, &inp, &in_left, &outp, &out_left);
  if (locale_) uselocale(before);
  std::string form(out, outp);
  // A form with control bytes would not show on the screen as it reads.
  const bool shows = std::ranges::none_of(
      form, [](char b) { return static_cast<unsigned char>(b) < 0x20 || b == 0x7F; });
  if (done == static_cast<std::size_t>(-1) || in_left != 0 || form == "?" || !shows) form.clear();
  return known_.emplace(c, std::move(form)).first->second;
}

}  // namespace mirald
