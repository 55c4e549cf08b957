// A real copy of a short text, made by the copy maker, as the bytes of
// TEST.COM whose text file is TEST.TXT.
#pragma once

#include <string>
#include <string_view>

namespace mirald::test {

std::string made_copy(std::string_view text);

}  // namespace mirald::test
