// Code page 437 bytes on their way into a copy, each with the place in the
// user's text that it comes from, so that a fault found after conversion
// still names the line and column where the user can mend it.
#pragma once

#include <string>
#include <vector>

#include "maker/make_error.h"

namespace mirald::maker {

struct PlacedText {
  std::string bytes;
  std::vector<TextPosition> from;  // one for each byte

  void put(char byte, TextPosition at) {
    bytes += byte;
    from.push_back(at);
  }
};

}  // namespace mirald::maker
