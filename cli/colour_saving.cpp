/*
 * Looks in the current directory for the entry that F3 would write to and checks that it is the
 * copy's own file. If not, the sentence returned depends on the cause: a wrong directory when the
 * names agree, a changed name otherwise.
 */
#include "cli/colour_saving.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "maker/dos_name.h"
#include "maker/same_file.h"
#include "text/visible_text.h"

namespace mirald::cli {
namespace {

namespace fs = std::filesystem;

// DOS finds a name in any case of letters, as the emulated PC does.
bool same_dos_name(std::string_view a, std::string_view b) {
  // The casts matter: `toupper` is undefined for negative values, which a plain char above 0x7F
  // can have.
  return std::ranges::equal(a, b, [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) ==
           std::toupper(static_cast<unsigned char>(y));
  });
}

// A matching name is not enough, as another file may bear it. A directory that cannot be read
// counts as not holding the file.
bool holds_as(const fs::path& dir, std::string_view name, const fs::path& file) {
  std::error_code error;
  for (fs::directory_iterator entry(dir, error), end; !error && entry != end;
       entry.increment(error))
    if (same_dos_name(entry->path().filename().string(), name) &&
        maker::same_file(entry->path(), file))
      return true;
  return false;
}

}  // namespace

std::optional<std::string> colours_saved_elsewhere(const fs::path& file, const fs::path& dir,
                                                   std::string_view program_name) {
  if (holds_as(dir, program_name, file)) return std::nullopt;
  const std::string leaf = file.filename().string();
  const std::string shown = visible_text(file.string());
  const std::string into = "F3 saves the colours into " + visible_text(program_name);
  if (same_dos_name(leaf, program_name))
    return into + " in " + visible_text(dir.string()) +
           ", the copy's current directory, not into " + shown;
  // The file's present name is proposed only if DOS can take it; otherwise the command shows a
  // placeholder.
  const std::string new_name = maker::dos_name_fault(leaf)
                                   ? std::string("NAME.COM")
                                   : maker::checked_dos_name(leaf, "the copy's name");
  return into + " (the name it keeps for itself), not into " + shown + ": `mirald rename " + shown +
         " " + new_name + "` makes it save into its own file";
}

}  // namespace mirald::cli
