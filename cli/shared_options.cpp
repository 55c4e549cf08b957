/*
 * Fills a SharedOptions from the command line and turns it into the settings of the emulated PC.
 * Each table entry carries a callback that writes one field, and the entries with a value check it
 * and throw UsageError when it is bad. Once the scan has run the callbacks, pc_options() copies
 * the machine's settings out, while printer_selected() answers from the two printer fields.
 */
#include "cli/shared_options.h"

#include <cctype>
#include <charconv>
#include <system_error>

#include "cli/split_blanks.h"
#include "cli/usage_error.h"
#include "text/visible_text.h"

namespace mirald::cli {

bool SharedOptions::printer_selected() const {
  return printer_file.has_value() || !print_command.empty();
}

// The printer fields and require_sandbox are not passed on here; start_pc() looks at them itself.
PcOptions SharedOptions::pc_options(const std::filesystem::path& copy) const {
  PcOptions pc;
  pc.mono = mono;
  pc.mouse = mouse;
  pc.drive = drive;
  // An explicit --dir wins. Otherwise "games/ed.com" gives "games", and a bare "ed.com", whose
  // parent path is empty, gives ".".
  pc.dir = dir ? *dir : copy.has_parent_path() ? copy.parent_path() : ".";
  pc.read_only = read_only;
  pc.disk_space = disk_space;
  pc.program_file = copy;
  return pc;
}

namespace {

char drive_letter(const std::string& value) {
  // The size is tested first, so value[0] is read only when there is exactly one character. The
  // cast matters because std::isalpha is undefined for a negative char.
  if (value.size() != 1 || !std::isalpha(static_cast<unsigned char>(value[0])))
    throw UsageError("--drive needs one letter from A to Z, not '" + value + "'");
  // Stored in upper case, so "d" and "D" select the same drive.
  return static_cast<char>(std::toupper(static_cast<unsigned char>(value[0])));
}

std::filesystem::path existing_dir(const std::string& value) {
  // With an error_code, a path that is missing or cannot be examined answers false instead of
  // throwing filesystem_error, so the user gets the UsageError below.
  std::error_code error;
  if (!std::filesystem::is_directory(value, error))
    throw UsageError("--dir: '" + value + "' is not a directory");
  return value;
}

// Bytes, or KiB, MiB or GiB with a K, M or G after the number.
std::uintmax_t disk_size(const std::string& value) {
  // The limit is on the size in bytes after scaling: 2^40, which is 1024 GiB.
  constexpr std::uintmax_t most = std::uintmax_t{1} << 40;
  const char* const end = value.data() + value.size();
  std::uintmax_t n = 0;
  // Reading stops at the first character that is not a digit, so `stop` points at the suffix, or
  // at `end` when there is none. For "32M", n is 32 and `stop` is at the M.
  const auto [stop, error] = std::from_chars(value.data(), end, n);
  int shift = 0;
  // Looks at a suffix only when exactly one character is left, which also keeps *stop inside the
  // string. "32MB" leaves two, so its shift stays 0 and it is refused below.
  if (stop + 1 == end) {
    switch (std::toupper(static_cast<unsigned char>(*stop))) {
      case 'K':
        shift = 10;
        break;
      case 'M':
        shift = 20;
        break;
      case 'G':
        shift = 30;
        break;
    }
  }
  // An unread rest with a shift of 0 means an unknown suffix. The limit is scaled down rather than
  // n up, so the test cannot overflow: for G it is 2^40 >> 30 = 1024, which lets "1024G" through
  // and stops "1025G". After that the shift below loses no bits.
  if (error != std::errc() || (stop != end && shift == 0) || n > (most >> shift))
    throw UsageError(
        "--disk-space needs a size in bytes, or with K, M or G after it, up to 1024G,"
        " not '" +
        visible_text(value) + "'");
  // "32M" gives 32 << 20, or 33554432 bytes.
  return n << shift;
}

}  // namespace

void add_shared_options(OptionTable& table, SharedOptions& options) {
  using enum Option::Takes;
  using Value = const std::string&;
  // Appended at the end, so the entries a subcommand has put in the table stay ahead of these.
  // --mouse and --no-mouse write the same field, so whichever callback runs last decides.
  table.insert(table.end(), {
                                {"--mono",
                                 {},
                                 nothing,
                                 {},
                                 "a monochrome adapter (video mode 7)",
                                 [&options](Value) { options.mono = true; }},
                                {"--mouse",
                                 {},
                                 nothing,
                                 {},
                                 "a mouse driver answers (the default)",
                                 [&options](Value) { options.mouse = true; }},
                                {"--no-mouse",
                                 {},
                                 nothing,
                                 {},
                                 "no mouse driver answers",
                                 [&options](Value) { options.mouse = false; }},
                                {"--drive",
                                 {},
                                 value,
                                 "LETTER",
                                 "the current DOS drive (C)",
                                 [&options](Value v) { options.drive = drive_letter(v); }},
                                {"--dir",
                                 {},
                                 value,
                                 "DIR",
                                 "the copy's current directory (its own)",
                                 [&options](Value v) { options.dir = existing_dir(v); }},
                                {"--read-only",
                                 {},
                                 nothing,
                                 {},
                                 "the copy may write no file",
                                 [&options](Value) { options.read_only = true; }},
                                {"--require-sandbox",
                                 {},
                                 nothing,
                                 {},
                                 "refuse to run without every sandbox layer",
                                 [&options](Value) { options.require_sandbox = true; }},
                                {"--disk-space",
                                 {},
                                 value,
                                 "SIZE",
                                 "room for the copy's files (32M)",
                                 [&options](Value v) { options.disk_space = disk_size(v); }},
                                {"--printer",
                                 {},
                                 value,
                                 "FILE",
                                 "append what is printed to FILE",
                                 [&options](Value file) {
                                   // An empty name would still give printer_file a value, and
                                   // printer_selected() would then report a printer that has no
                                   // file.
                                   if (file.empty())
                                     throw UsageError("--printer needs a file name");
                                   options.printer_file = file;
                                 }},
                                {"--print-command",
                                 {},
                                 value,
                                 "\"CMD ARGS\"",
                                 "give each print job to CMD",
                                 [&options](Value command) {
                                   // Splitting comes before the test for emptiness, so a value of
                                   // nothing but blanks is refused like an empty one. Quotes are
                                   // not interpreted, so no argument can contain a blank.
                                   options.print_command = split_blanks(command);
                                   if (options.print_command.empty())
                                     throw UsageError("--print-command needs a command");
                                 }},
                            });
}

}  // namespace mirald::cli
