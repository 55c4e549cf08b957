#include "machine/dos/file_rule.h"

#include <sys/stat.h>

#include <algorithm>

#include "program/core/image_layout.h"

namespace mirald {
namespace {

// The name in a path field: past the drive letter and the colon, up to the
// first NUL.
std::string name_in_field(std::span<const std::uint8_t> image, std::uint16_t field) {
  if (image.size() < std::size_t{field} + image::path_size) return {};
  const auto name = image.subspan(field + 2, image::path_size - 2);
  return std::string(name.begin(), std::find(name.begin(), name.end(), 0));
}

}  // namespace

FileRule FileRule::every_name() {
  FileRule rule;
  rule.any_name = true;
  return rule;
}

FileRule FileRule::of_copy(std::span<const std::uint8_t> image,
                           const std::filesystem::path& program_file) {
  FileRule rule;
  rule.text_name = name_in_field(image, image::text_path);
  rule.program_name = name_in_field(image, image::program_path);
  struct stat st;
  if (!program_file.empty() && ::stat(program_file.c_str(), &st) == 0)
    rule.program_file = std::pair{st.st_dev, st.st_ino};
  return rule;
}

}  // namespace mirald
