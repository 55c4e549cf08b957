/*
 * Builds a path field from a zeroed array, so the bytes that the name does not reach stay NUL.
 */
#include "maker/path_field.h"

#include <algorithm>

namespace mirald::maker {

PathBytes path_field(std::string_view name) {
  PathBytes field{};
  field[0] = ' ';
  field[1] = ':';
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), image::name_size),
              field.begin() + 2);
  return field;
}

}  // namespace mirald::maker
