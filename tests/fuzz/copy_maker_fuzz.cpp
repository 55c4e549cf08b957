// Arbitrary bytes as the text of `mirald make`, in UTF-8 or code page 437:
// either a copy that the reader calls sound, or a refusal that says why and
// leaves nothing in the output directory, never both.
//
// Input: flags, a byte whose low four bits give the length of a
// --text-name (0 for none) and whose high bits ask for --transliterate,
// --wrap, --expand-tabs and --substitute, the name's bytes, then the text.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "maker/copy_maker.h"
#include "maker/copy_reader.h"
#include "maker/make_error.h"
#include "tests/fuzz/fuzz_bytes.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using mirald::test::check;

// A file that can't be opened gives an empty vector, not an error.
std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Names only, in whatever order the file system lists them; the callers compare with one name or
// none, so order doesn't matter.
std::vector<fs::path> entries(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir)) found.push_back(entry.path().filename());
  return found;
}

// Every line on stderr is a warning, or says what transliteration or
// --substitute replaced.
bool only_warnings(const std::string& err) {
  std::size_t at = 0;
  while (at < err.size()) {
    const std::size_t end = err.find('\n', at);
    // A last line without its newline counts as a failure, while an empty text passes as having no
    // lines.
    if (end == std::string::npos) return false;
    const std::string_view line = std::string_view(err).substr(at, end - at);
    // Lines indented by two spaces are accepted wherever they stand, without checking which
    // heading they follow.
    if (!line.starts_with("mirald make: warning: ") && !line.starts_with("  ") &&
        !(line.starts_with("mirald make: ") &&
          (line.ends_with(" replaced by the nearest code page 437 form:") ||
           line.ends_with(" with no code page 437 form replaced by '#':"))))
      return false;
    at = end + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mirald::test::FuzzBytes in({data, size});
  const std::uint8_t flags = in.byte();
  const std::uint8_t more = in.byte();
  // The low four bits are the length, so 0x23 takes up to 3 name bytes and, through bit 0x20, also
  // asks for --wrap. A short input gives a shorter name.
  const auto name_bytes = in.bytes(more % 16);
  const auto text = in.rest();

  std::vector<std::string> args;
  // Each setting goes both into the command's arguments and into these options. The two must stay
  // in step, or the command and the direct call to the maker below would be given different work
  // and their results could not be compared.
  mirald::maker::CopyOptions options;
  options.program_name = "GUIDE.COM";
  options.text_name = "GUIDE.TXT";
  if (flags & 1) {
    args.push_back("--cp437");
    options.encoding = mirald::maker::TextEncoding::cp437;
  }
  if (flags & 2) {
    args.push_back("--keep-line-ends");
    options.keep_line_ends = true;
  }
  if (flags & 4) {
    args.push_back("--no-mouse");
    options.mouse = false;
  }
  if (flags & 8) {
    // The high four bits are the length itself, in steps of 16 from 0 to 240: flags 0x48 gives
    // --page-length=64, and 0x08 gives 0.
    options.page_length = static_cast<std::uint8_t>(flags & 0xF0);
    args.push_back("--page-length=" + std::to_string(options.page_length));
  }
  if (more & 0x10) {
    args.push_back("--transliterate");
    options.transliterate = true;
  }
  if (more & 0x20) {
    args.push_back("--wrap");
    options.wrap = true;
  }
  if (more & 0x40) {
    args.push_back("--expand-tabs=3");
    options.tab_stops = 3;
  }
  if (more & 0x80) {
    args.push_back("--substitute=#");
    options.substitute = '#';
  }
  if (!name_bytes.empty()) {
    // The bytes go in unfiltered, control characters and NUL included, as the arguments reach the
    // command as strings and not through a shell.
    options.text_name.assign(name_bytes.begin(), name_bytes.end());
    args.push_back("--text-name=" + options.text_name);
  }

  static const mirald::test::TempDir scratch{mirald::test::scratch_parent()};
  const fs::path text_file = scratch.path() / "text";
  const fs::path out_dir = scratch.path() / "out";
  const fs::path copy_file = out_dir / options.program_name;
  {
    std::ofstream out(text_file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(text.data()),
              static_cast<std::streamsize>(text.size()));
  }
  // Made anew for each input and removed at the end, so that what entries() finds comes from this
  // input alone.
  fs::create_directory(out_dir);
  args.insert(args.begin(), {text_file.string(), "-o", copy_file.string()});

  int status = 0;
  std::string err;
  {
    const mirald::test::CapturedStreams captured;
    status = mirald::cli::make_command(args);
    err = captured.err();
  }

  // Exactly one of the two is filled: a copy when the maker succeeds, a message when it throws
  // MakeError.
  std::optional<mirald::maker::Copy> made;
  std::string refusal;
  try {
    made = mirald::maker::make_copy(text, options);
  } catch (const mirald::maker::MakeError& e) {
    refusal = e.what();
    check(!refusal.empty(), "a refusal says why");
  }

  if (status == 0) {
    check(made.has_value(), "the command and the maker agree", refusal);
    check(entries(out_dir) == std::vector<fs::path>{options.program_name},
          "the copy is the only new file");
    const std::vector<std::uint8_t> written = read_file(copy_file);
    // The check on made above aborts when it is empty, so it can be dereferenced here.
    check(written == made->bytes, "the file holds the copy, whole");
    const mirald::maker::CopyDescription d = mirald::maker::read_copy(written);
    check(d.sound(), "a made copy is sound", d.faults.empty() ? "" : d.faults.front());
    check(only_warnings(err), "success prints warnings only", err);
  } else {
    check(status == 2, "a refusal exits with 2");
    check(!made.has_value(), "the command and the maker agree");
    check(entries(out_dir).empty(), "a refusal leaves no file");
    // The maker's own message must appear word for word within what the command printed, with
    // other text allowed around it.
    check(err.find(refusal) != std::string::npos, "the refusal's message is shown", err);
  }
  fs::remove_all(out_dir);
  return 0;
}
