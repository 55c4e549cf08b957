#include "cli/copy_file.h"

#include "maker/copy_reader.h"
#include "maker/segment_room.h"
#include "maker/whole_file_reader.h"
#include "text/visible_text.h"

namespace mirald::cli {

std::vector<std::uint8_t> load_copy(const std::filesystem::path& file) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = maker::read_whole_file(file, maker::max_copy_size, "more than a COM program can be");
  } catch (const std::runtime_error& cannot_read) {
    throw CopyFileError(cannot_read.what());
  }
  // A copy with faults (a text length that disagrees, say) still runs: the
  // emulated PC is safe whatever the bytes, and seeing it run helps.
  try {
    maker::read_copy(bytes);
  } catch (const maker::NotACopy& not_a_copy) {
    // Most often a text that the user meant to read: say how it becomes one.
    throw CopyFileError(visible_text(file.string()) + ": not a copy: " + not_a_copy.what() +
                        "; to make a copy of a text: mirald make " + visible_text(file.string()) +
                        " -o NAME.COM");
  }
  return bytes;
}

}  // namespace mirald::cli
