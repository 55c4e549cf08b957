#include "cli/copy_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "maker/copy_reader.h"

namespace mirald::cli {

std::vector<std::uint8_t> load_copy(const std::filesystem::path& file) {
  std::error_code error;
  if (std::filesystem::is_directory(file, error))
    throw CopyFileError(file.string() + ": is a directory");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw CopyFileError(file.string() + ": " + std::strerror(errno));
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  if (in.bad()) throw CopyFileError(file.string() + ": cannot be read");
  // A copy with faults (a text length that disagrees, say) still runs: the
  // emulated PC is safe whatever the bytes, and seeing it run helps.
  try {
    maker::read_copy(bytes);
  } catch (const maker::NotACopy& not_a_copy) {
    throw CopyFileError(file.string() + ": not a copy: " + not_a_copy.what());
  }
  return bytes;
}

}  // namespace mirald::cli
