// A random text made into a copy with random settings, then run on both CPU
// engines with the same random keys, mouse actions and printer states: after
// each event the two PCs show the same screen and cursor, have printed the
// same bytes, hold the same files and have ended, crashed or waited alike
// (tests/support/pc_agreement.h).
//
// Input: two bytes of settings (adapter, mouse, printer, page length,
// colours), a 16-bit text size, the text (code page 437), then events of
// two bytes, one after each time the program waits.
#include <array>
#include <fstream>
#include <memory>
#include <string>

#include "machine/pc.h"
#include "maker/copy_maker.h"
#include "maker/make_error.h"
#include "tests/fuzz/command_keys.h"
#include "tests/fuzz/fuzz_bytes.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/support/pc_agreement.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using mirald::Button;
using mirald::Pc;
using mirald::Stop;
using mirald::test::check;
using mirald::test::command_keys;

constexpr std::uint64_t blocks_per_run = 5'000'000;
constexpr int max_events = 24;

void deliver(Pc& pc, std::uint8_t kind, std::uint8_t arg) {
  const auto button = static_cast<Button>(arg % 3);
  switch (kind % 8) {
    case 0:
    case 1:
    case 2:
      pc.keyboard().push(command_keys[arg % command_keys.size()]);
      break;
    case 3:
      pc.mouse().press(button);
      break;
    case 4:
      pc.mouse().release(button);
      break;
    case 5:
      pc.mouse().move_rows(static_cast<std::int8_t>(arg));
      break;
    case 6:
      pc.printer().set_selected(arg & 1);
      break;
    default:
      pc.printer().refuse_next(arg % 4, mirald::Printer::out_of_paper);
      break;
  }
}

// Runs until the program waits, ends or crashes.
Stop settle(Pc& pc) {
  Stop stop = Stop::slice;
  for (int i = 0; i < 4 && stop == Stop::slice; ++i) stop = pc.run(blocks_per_run);
  return stop;
}

struct Side {
  explicit Side(mirald::EngineKind engine) : engine(engine) {}
  mirald::EngineKind engine;
  mirald::test::TempDir dir{mirald::test::scratch_parent()};
  std::unique_ptr<Pc> pc;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!mirald::interpreter_available()) return 0;
  mirald::test::FuzzBytes in({data, size});
  const std::uint8_t settings = in.byte();
  const std::uint8_t colours = in.byte();
  const auto text = in.bytes(in.word());

  mirald::maker::CopyOptions copy;
  copy.program_name = "FUZZ.COM";
  copy.text_name = "FUZZ.TXT";
  copy.encoding = mirald::maker::TextEncoding::cp437;
  copy.keep_line_ends = true;
  copy.mouse = settings & 2;
  copy.page_length = (settings & 8) ? static_cast<std::uint8_t>(settings & 0xF0) : 66;
  if (colours != 0)
    copy.text_colours = mirald::maker::ColourPair{static_cast<std::uint8_t>(colours & 15),
                                                  static_cast<std::uint8_t>(colours >> 4)};
  std::vector<std::uint8_t> image;
  try {
    image = mirald::maker::make_copy(text, copy).bytes;
  } catch (const mirald::maker::MakeError&) {
    return 0;
  }

  static Side sides[] = {Side(mirald::EngineKind::interpreter), Side(mirald::EngineKind::unicorn)};
  for (Side& s : sides) {
    for (const auto& entry : fs::directory_iterator(s.dir.path())) fs::remove_all(entry.path());
    std::ofstream(s.dir.path() / copy.program_name, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    mirald::PcOptions options;
    options.mono = settings & 1;
    options.mouse = settings & 2;
    options.dir = s.dir.path();
    options.strict_services = settings & 4;
    options.engine = s.engine;
    s.pc = std::make_unique<Pc>(image, options);
  }
  Pc& a = *sides[0].pc;
  Pc& b = *sides[1].pc;
  std::string trail = "start";
  for (int event = 0;; ++event) {
    const Stop stop_a = settle(a), stop_b = settle(b);
    check(stop_a == stop_b, "both engines stop alike", trail);
    const std::string apart =
        mirald::test::pc_differences(a, sides[0].dir.path(), b, sides[1].dir.path());
    check(apart.empty(), "both engines leave the same PC", apart + "after " + trail);
    if (stop_a != Stop::waiting || in.empty() || event == max_events) break;
    const std::uint8_t kind = in.byte(), arg = in.byte();
    deliver(a, kind, arg);
    deliver(b, kind, arg);
    trail += " " + std::to_string(kind % 8) + ":" + std::to_string(arg);
  }
  for (Side& s : sides) s.pc.reset();
  return 0;
}
