// `mirald rename COPY.COM NEWNAME [--text-name NAME]`: renames a copy and
// the name it keeps for itself, so that F3 saves into it again.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/copy_file.h"
#include "cli/option_scanner.h"
#include "cli/usage_error.h"
#include "maker/copy_reader.h"
#include "maker/dos_name.h"
#include "maker/make_error.h"
#include "maker/path_field.h"
#include "maker/same_file.h"
#include "program/core/image_layout.h"
#include "text/visible_text.h"

namespace mirald::cli {
namespace {

constexpr std::string_view command = "mirald rename";
constexpr std::string_view synopsis =
    "usage: mirald rename COPY.COM NEWNAME [--text-name NAME]\n"
    "renames the copy to NEWNAME in its directory and rewrites the name it keeps,\n"
    "into which F3 saves the colours; its text and colours stay as they are.\n";

// The command line as parsed; without text_name the copy keeps the text name it has.
struct Request {
  bool help = false;
  std::string copy;
  std::string new_name;
  std::optional<std::string> text_name;
};

// The callback writes into `r` by reference, so `r` must outlive the table.
OptionTable options(Request& r) {
  return {{"--text-name",
           {},
           Option::Takes::value,
           "NAME",
           "and the name under which F2 writes",
           [&](const std::string& name) { r.text_name = name; }}};
}

std::string help() {
  // The table needs a Request to bind to, though help calls none of its callbacks.
  Request unused;
  return help_text(synopsis, options(unused));
}

Request parse(std::span<const std::string> args) {
  Request r;
  const CommandLine line = scan_options(args, options(r));
  r.help = line.help;
  // Before the operand checks, so that asking for help without naming a copy is no error.
  if (r.help) return r;
  if (line.operands.empty()) throw UsageError("no copy named");
  if (line.operands.size() == 1) throw UsageError("no new name given");
  if (line.operands.size() > 2)
    throw UsageError("unexpected argument '" + visible_text(line.operands[2]) + "'");
  r.copy = line.operands[0];
  r.new_name = line.operands[1];
  return r;
}

[[noreturn]] void fail(const std::string& what, int error) {
  throw maker::MakeError(what + ": " + std::strerror(error));
}

// The two path fields, written where the image layout has them; the rest
// of the file, its text and colours among them, is not touched.
void write_names(const std::filesystem::path& file, const std::string& program_name,
                 const std::string& text_name) {
  // Neither created nor truncated: the file must exist, and the bytes outside the two fields stay.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) fail("cannot write " + visible_text(file.string()), errno);
  int error = 0;
  for (const auto& [offset, name] :
       {std::pair{image::program_path, &program_name}, std::pair{image::text_path, &text_name}}) {
    const maker::PathBytes field = maker::path_field(*name);
    // After a first error nothing more is written, and that error is the one reported.
    if (error == 0 &&
        ::pwrite(fd, field.data(), field.size(), offset) != static_cast<ssize_t>(field.size()))
      error = errno != 0 ? errno : EIO;
  }
  // Closed on every path; an error that shows only here counts as a failed write too.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) fail("cannot write " + visible_text(file.string()), error);
}

// Checks everything it can before touching the disk, then renames, then writes the names into the
// file. A refused name or an unsound copy thus leaves the directory as it was.
void rename_copy(const Request& request) {
  const std::filesystem::path from(request.copy);
  // As DOS's REN: a new name, in the directory the copy is in.
  if (request.new_name.find('/') != std::string::npos)
    throw maker::MakeError("the new name '" + visible_text(request.new_name) +
                           "' holds a directory: the copy is renamed where it is");
  // dir/A.COM with the new name B.COM gives dir/B.COM; a copy named without a directory gives
  // plain B.COM.
  const std::filesystem::path to = from.parent_path() / request.new_name;
  const maker::CopyDescription d = load_sound_copy(from).description;
  const std::string program_name = maker::checked_dos_name(to.filename().string(), "the new name");
  const std::string text_name = request.text_name
                                    ? maker::checked_dos_name(*request.text_name, "the text name")
                                    : d.text_path.name;
  // Compared after the text name is settled, so a name the copy already held is caught as well as
  // one from the option.
  if (text_name == program_name)
    throw maker::MakeError("the text name " + text_name +
                           " is the copy's new name: F2 would write the text over the program "
                           "(--text-name gives it another)");
  // Only a warning: the rename goes on.
  if (!program_name.ends_with(".COM"))
    std::cerr << command << ": warning: the new name " << program_name
              << " does not end in .COM: DOS will not run the copy under it\n";
  // When the new name already leads to the same file there is nothing to move, and only the fields
  // are rewritten. This lets --text-name change the text name alone.
  const bool moves = !maker::same_file(from, to);
  if (moves) {
    std::error_code error;
    // The link itself is looked at, not its target, so a dangling symbolic link also counts as
    // taken.
    if (std::filesystem::symlink_status(to, error).type() != std::filesystem::file_type::not_found)
      throw maker::MakeError(visible_text(to.string()) +
                             " exists already: remove it first, or choose another name");
    // The flag covers what the check above cannot: a file that appears in between makes the rename
    // fail instead of being replaced.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0)
      fail("cannot rename " + visible_text(request.copy) + " to " + visible_text(request.new_name),
           errno);
  }
  try {
    // Written under the new name, since the file has moved by now; without a move `to` is the same
    // file.
    write_names(to, program_name, text_name);
  } catch (const maker::MakeError&) {
    // The copy keeps its old name with the names it held.
    if (moves) ::renameat2(AT_FDCWD, to.c_str(), AT_FDCWD, from.c_str(), RENAME_NOREPLACE);
    // The write error goes on to the caller, whatever came of renaming back.
    throw;
  }
}

}  // namespace

// A status from read_command_line ends the command before anything is renamed. Otherwise the
// result is 0, or 2 with a message on stderr when the copy cannot be read or renamed.
int rename_command(std::span<const std::string> args) {
  Request request;
  if (const auto status =
          read_command_line(command, synopsis, help, request, [&] { return parse(args); }))
    return *status;
  try {
    rename_copy(request);
  } catch (const CopyFileError& e) {
    std::cerr << command << ": " << e.what() << '\n';
    return 2;
  } catch (const maker::MakeError& e) {
    std::cerr << command << ": " << e.what() << '\n';
    return 2;
  }
  return 0;
}

}  // namespace mirald::cli
