// Arbitrary bytes run as a copy on the emulated PC, with keys, mouse events
// and printer states from the same input: the host survives, every run ends
// within its budget, and the only files are plain 8.3 names in the copy's
// own directory.
//
// Input: flags, image size (16 bits), the image, then events of two bytes
// or more, one handed over each time the program stops.
//
// It runs on the interpreter, which starts at once, so that the services
// behind the PC are fuzzed by the million; built with
// MIRALD_FUZZ_ON_UNICORN (pc_run_unicorn), on the product's engine.
#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/dos/path.h"
#include "machine/pc.h"
#include "tests/fuzz/command_keys.h"
#include "tests/fuzz/fuzz_bytes.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using mirald::Button;
using mirald::Pc;
using mirald::Printer;
using mirald::Stop;
using mirald::test::check;
using mirald::test::command_keys;
using mirald::test::FuzzBytes;

// Small enough for a thousand inputs a second on the interpreter: a run
// ends after its blocks or its time (straight code runs up to 512
// instructions to a block), and the program goes on in the next one, after
// the next event.
constexpr std::uint64_t blocks_per_run = 250;
constexpr std::chrono::microseconds time_per_run{100};
constexpr int max_runs = 8;

constexpr std::array<std::uint8_t, 3> refusals = {Printer::time_out, Printer::io_error,
                                                  Printer::out_of_paper};

Button button(std::uint8_t b) { return static_cast<Button>(b % 3); }

// Does one event to the PC; false when the input is used up.
bool deliver(Pc& pc, FuzzBytes& in) {
  if (in.empty()) return false;
  const std::uint8_t kind = in.byte();
  const std::uint8_t arg = in.byte();
  switch (kind % 10) {
    case 0:
      pc.keyboard().push({arg, in.byte()});
      break;
    case 1:
      pc.keyboard().push(command_keys[arg % command_keys.size()]);
      break;
    case 2:
      pc.keyboard().push_break();
      break;
    case 3:
      pc.mouse().press(button(arg));
      break;
    case 4:
      pc.mouse().release(button(arg));
      break;
    case 5:
      pc.mouse().move_rows(static_cast<std::int8_t>(arg));
      break;
    case 6:
      pc.printer().set_selected(arg & 1);
      break;
    case 7:
      pc.printer().refuse_next(arg % 8, refusals[(arg >> 3) % refusals.size()]);
      break;
    case 8:
      pc.printer().set_out_of_paper(arg & 1);
      break;
    default:
      break;  // the program runs on with nothing new
  }
  return true;
}

void check_files(const fs::path& root, const fs::path& dir, char drive) {
  for (const auto& entry : fs::directory_iterator(root))
    check(entry.path() == dir, "nothing appears beside the copy's directory",
          entry.path().string());
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    check(entry.is_regular_file() && !entry.is_symlink(), "only plain files are made", name);
    check(mirald::plain_dos_name(name, drive).error == 0, "every name is a plain 8.3 name", name);
  }
}

}  // namespace

// The emulated PC keeps its CPU engine, and what the engine has translated,
// from one input to the next: libFuzzer's leak check after each input would
// take that for a leak and scan the whole heap every time. A leak check
// given on the command line still counts, as it comes later.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static char no_leak_check[] = "-detect_leaks=0";
  static std::vector<char*> args;
  args.assign(*argv, *argv + *argc);
  args.insert(args.begin() + 1, no_leak_check);
  args.push_back(nullptr);
  *argc = static_cast<int>(args.size() - 1);
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzBytes in({data, size});
  const std::uint8_t flags = in.byte();
  const std::uint16_t image_size = in.word();
  const auto image = in.bytes(image_size);

  static const mirald::test::TempDir root{mirald::test::scratch_parent()};
  const fs::path dir = root.path() / "run";
  fs::create_directory(dir);
  mirald::PcOptions options;
  options.mono = flags & 1;
  options.mouse = flags & 2;
  options.drive = static_cast<char>('A' + (flags >> 3) % 26);
  options.dir = dir;
#ifdef MIRALD_FUZZ_ON_UNICORN
  options.engine = mirald::EngineKind::unicorn;
#else
  options.engine = mirald::interpreter_available() ? mirald::EngineKind::interpreter
                                                   : mirald::EngineKind::unicorn;
#endif
  try {
    Pc pc(image, options);
    // Past the image, JMP $ rather than zeros: zeros run as writes over the
    // very code being run, which Unicorn translates again at each
    // instruction, and a HLT at every byte ends a run at every byte. A
    // program that jumps there spins (or, at an odd offset, meets an
    // invalid instruction) until its events are used up.
    const auto memory = pc.segment_memory();
    static const std::vector<std::uint8_t> spin = [] {
      std::vector<std::uint8_t> bytes(0x10000);
      for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = (i & 1) ? 0xFE : 0xEB;
      return bytes;
    }();
    const std::size_t end = 0x100 + image.size();
    std::copy(spin.begin() + static_cast<std::ptrdiff_t>(end), spin.end(), memory.begin() + end);
    pc.printer().set_selected(flags & 4);
    Stop stop = Stop::slice;
    for (int run = 0; run < max_runs; ++run) {
      stop = pc.run(blocks_per_run, time_per_run);
      if (stop == Stop::ended || stop == Stop::crashed) break;
      if (!deliver(pc, in)) break;
    }
    if (stop == Stop::ended) {
      check(pc.ended() && pc.run(blocks_per_run) == Stop::ended, "an ended program stays ended");
    } else if (stop == Stop::crashed) {
      check(!pc.crash_message().empty(), "a crash says what happened");
      check(pc.run(blocks_per_run) == Stop::crashed, "a crashed program stays crashed");
    }
  } catch (const std::invalid_argument&) {
    check(image.size() > 0xFF00 - 0x100, "only an image too large for a segment is refused");
  }
  check_files(root.path(), dir, options.drive);
  fs::remove_all(dir);
  return 0;
}
