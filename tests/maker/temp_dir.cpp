/*
 * Writes and reads whole files for the tests, in binary mode so that CR and LF stay as they are.
 */
#include "temp_dir.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace mirald::maker::test {

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
  // A file that can't be opened gives an empty vector, not an error.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace mirald::maker::test
