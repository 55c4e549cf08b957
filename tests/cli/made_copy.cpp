/*
 * Runs the copy maker over a text under fixed file names and returns the finished program's bytes
 * as a string, which may hold zero bytes.
 */
#include "tests/cli/made_copy.h"

#include <cstdint>
#include <span>
#include <vector>

#include "maker/copy_maker.h"

namespace mirald::test {

std::string made_copy(std::string_view text) {
  maker::CopyOptions options;
  options.program_name = "TEST.COM";
  options.text_name = "TEST.TXT";
  const std::vector<std::uint8_t> bytes =
      maker::make_copy(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                       options)
          .bytes;
  return {bytes.begin(), bytes.end()};
}

}  // namespace mirald::test
