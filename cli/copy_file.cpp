#include "cli/copy_file.h"

#include <algorithm>
#include <span>

#include "maker/copy_reader.h"
#include "maker/segment_room.h"
#include "maker/whole_file_reader.h"
#include "text/visible_text.h"

namespace mirald::cli {
namespace {

// A copy starts with a jump and holds machine code; a text is letters, blanks
// and line ends from its first byte on.
bool looks_like_text(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t looked_at = 4096;
  const auto start = bytes.first(std::min(bytes.size(), looked_at));
  return !start.empty() && std::ranges::all_of(start, [](std::uint8_t b) {
    return b >= 0x20 ? b != 0x7F : b == '\t' || b == '\n' || b == '\r' || b == '\f';
  });
}

}  // namespace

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
    const std::string shown = visible_text(file.string());
    const std::string make = "mirald make " + shown + " -o NAME.COM";
    if (looks_like_text(bytes))
      throw CopyFileError(shown + ": not a copy: it is a text, and `" + make +
                          "` makes a copy of it");
    throw CopyFileError(shown + ": not a copy: " + not_a_copy.what() +
                        "; to make a copy of a text: " + make);
  }
  return bytes;
}

SoundCopy load_sound_copy(const std::filesystem::path& file) {
  SoundCopy copy{load_copy(file), {}};
  copy.description = maker::read_copy(copy.bytes);
  if (!copy.description.sound())
    throw CopyFileError(visible_text(file.string()) +
                        ": not a sound copy: " + copy.description.faults.front());
  return copy;
}

}  // namespace mirald::cli
