// Which names of its directory a program may reach. A copy needs two: the
// text file that F2 probes, creates, writes and deletes after a failed
// write, and its own file, which F3 opens to store the colours. Every other
// name is as absent to it as on an empty disk, so that a copy read beside a
// user's own files cannot touch one of them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mirald {

struct FileRule {
  // Every plain name, as the emulated PC's own tests need for programs of
  // their own; nothing a user runs has it.
  bool any_name = false;
  std::string text_name;     // the name in the copy's text path field
  std::string program_name;  // the name in its program path field
  // The file being run, which alone the program name may open.
  std::optional<std::pair<dev_t, ino_t>> program_file;

  static FileRule every_name();
  // The two names a copy stores in its settings block, read from its image
  // as it was loaded, and the host file it came from (none: the program
  // name opens nothing).
  static FileRule of_copy(std::span<const std::uint8_t> image,
                          const std::filesystem::path& program_file);
};

// What a run did to the disk that the user should hear of: names refused
// by the rule, and files kept aside before a create cut them.
struct DiskNotes {
  static constexpr std::size_t max_refused = 16;
  std::vector<std::string> refused;  // the first max_refused, each once
  std::uint32_t more_refused = 0;    // different names beyond them
  struct Backup {
    std::string file;  // as the directory spells it
    std::string kept;  // the name of the copy of its old bytes beside it
  };
  std::vector<Backup> backups;
};

}  // namespace mirald
