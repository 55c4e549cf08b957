// Arbitrary bytes as a copy file: the reader and `mirald info` agree on what
// they are, and neither crashes.
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "maker/copy_reader.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/temp_dir.h"

namespace {

using mirald::test::check;

// The reader's three answers; the entry point ties each to an exit status and an output pattern of
// the info command. Only sound goes with status 0, and the other two share status 2, so the
// printed text has to tell them apart.
enum class Verdict { not_a_copy, unsound, sound };

// Turns only NotACopy into a verdict; another exception type passes through to the caller.
Verdict read_verdict(std::span<const std::uint8_t> bytes) {
  try {
    const mirald::maker::CopyDescription d = mirald::maker::read_copy(bytes);
    // The text may run past the end (a fault the reader names), but it
    // starts inside the file.
    if (d.text_start) check(*d.text_start <= bytes.size(), "the text starts inside the file");
    check(d.sound() == d.faults.empty(), "sound means no faults");
    for (const std::string& fault : d.faults) check(!fault.empty(), "every fault says something");
    return d.sound() ? Verdict::sound : Verdict::unsound;
  } catch (const mirald::maker::NotACopy& e) {
    check(*e.what() != '\0', "a refusal says why");
    return Verdict::not_a_copy;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const Verdict verdict = read_verdict(bytes);

  // Static, so one directory serves all inputs of the process; each input overwrites the same
  // COPY.COM.
  static const mirald::test::TempDir scratch{mirald::test::scratch_parent()};
  const std::string file = (scratch.path() / "COPY.COM").string();
  {
    // The block closes the stream, so all bytes are written out before the command opens the file.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  int status = 0;
  std::string out, err;
  {
    const mirald::test::CapturedStreams captured;
    const std::vector<std::string> args{file, "--fields"};
    status = mirald::cli::info_command(args);
    // Copied into the outer strings here because the captured text goes away with the block.
    out = captured.out();
    err = captured.err();
  }
  switch (verdict) {
    case Verdict::sound:
      check(status == 0 && err.empty(), "a sound copy is told so", err);
      check(out.ends_with("sound: yes\n"), "info ends with its verdict", out);
      break;
    case Verdict::unsound:
      check(status == 2, "an unsound copy fails info", out);
      // The newline in front makes this a whole line of its own. Unlike "sound: yes", it need not
      // come last.
      check(out.find("\nsound: no\n") != std::string::npos, "info shows the faults", out);
      check(err.find("not a sound copy: ") != std::string::npos, "info says why", err);
      break;
    case Verdict::not_a_copy:
      check(status == 2 && out.empty(), "a file that is not a copy prints no fields", out);
      check(err.find(": not a copy: ") != std::string::npos, "info says why", err);
      break;
  }
  return 0;
}
