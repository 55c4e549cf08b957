/*
 * Prints the refused names, then the number of those not listed one by one, then the replaced
 * files. Each file name goes through visible_text() before it is printed.
 */
#include "cli/disk_notes.h"

#include "text/visible_text.h"

namespace mirald::cli {

void report_disk_notes(std::ostream& out, std::string_view command, const DiskNotes& notes,
                       const std::filesystem::path& dir) {
  for (const std::string& name : notes.refused)
    out << command << ": the copy was refused the file " << visible_text(name)
        << ": a copy reaches only its text file and its own file\n";
  if (notes.more_refused > 0)
    out << command << ": and " << notes.more_refused << " other file names, refused as well\n";
  // Both names are joined to `dir`, so that the line shows where each file lies.
  for (const DiskNotes::Backup& b : notes.backups)
    out << command << ": the copy replaced " << visible_text((dir / b.file).string())
        << "; its old bytes are in " << visible_text((dir / b.kept).string()) << '\n';
}

}  // namespace mirald::cli
