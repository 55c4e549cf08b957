// The same copy and the same script run on the PC in this process and on
// the PC whose engine runs in a child process: the screens, the files in
// the copy's directory and the printer streams must be the same, so that
// what the program tests find of Pc holds for the runner and shot too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "cli/script.h"
#include "cli/shot.h"
#include "machine/pc.h"
#include "machine/pc_child.h"
#include "maker/copy_maker.h"
#include "tests/program/copy_run.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {
namespace {

using test::PrintTo;

struct ParityCase {
  const char* name;
  std::string text;
  const char* script;
  // Does nothing by default, so that run() can call it for every case; calling an empty
  // std::function would throw.
  std::function<void(PcOptions&)> options = [](PcOptions&) {};
  // Takes the Machine that Pc and PcChild both convert to, so one function prepares either.
  std::function<void(Machine&)> prepare = [](Machine&) {};
};

// What a run leaves for the user to see and keep.
struct Outcome {
  cli::ShotResult::Outcome result;
  std::size_t tokens_used;
  Video::Frame frame;
  int mode;
  std::uint8_t border;
  std::vector<Video::PaletteCall> palette;
  std::string printed;
  bool ended;
  std::vector<ServiceFunction> missing;
  std::map<std::string, std::string> files;
};

// The order of a directory is unspecified; the map sorts by name, so two runs compare equal when
// they hold the same names and bytes. A missing or an extra file counts as a difference.
std::map<std::string, std::string> files_in(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
  }
  return files;
}

// Both sides go through the same steps and differ in the type Engine alone, so a difference in the
// Outcome points to the engine. Each call makes its own copy and its own directory, and neither
// run sees the other's files.
template <typename Engine>
Outcome run(const ParityCase& c) {
  const Setup setup;
  std::vector<std::uint8_t> text(c.text.begin(), c.text.end());
  const std::vector<std::uint8_t> copy = maker::make_copy(text, setup.copy).bytes;
  TempDir dir;
  {
    // The block closes the stream, so the whole file is written out before the program runs and
    // may open it.
    std::ofstream out(dir.path() / setup.copy.program_name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(copy.data()), std::streamsize(copy.size()));
  }
  PcOptions options;
  options.dir = dir.path();
  options.strict_services = true;
  // Applied after the common settings, so a case has the last word on them.
  c.options(options);
  Engine pc(copy, options);
  // Has to come between construction and the script: a printer state set later would miss the keys
  // already delivered.
  c.prepare(pc);
  const auto tokens = cli::parse_script(c.script);
  const cli::ShotResult result = cli::run_script(pc, tokens);
  // Filled by position: a new member of Outcome needs its value at the same place here.
  return {result.outcome,       result.tokens_used,  pc.video().frame(),
          pc.video().mode(),    pc.video().border(), pc.video().palette_calls(),
          pc.printer().taken(), pc.ended(),          pc.missing_services(),
          files_in(dir.path())};
}

const ParityCase parity_cases[] = {
    {"pages_and_lines", numbered_lines(100), "PgDn PgDn Up Down Down End PgUp Home"},
    {"help_window", numbered_lines(30), "F1"},
    {"help_window_closed", numbered_lines(30), "F1 x Down"},
    {"text_written", numbered_lines(40), "F2 x"},
    {"text_written_over_an_old_one", numbered_lines(40), "F2 x F2 O x"},
    {"colours_changed_and_saved", numbered_lines(5), "F5 F6 F6 F7 F8 F3"},
    {"bars_redrawn", numbered_lines(5), "F5 F9"},
    {"printed", numbered_lines(80), "F4", [](PcOptions&) {},
     [](Machine& pc) { pc.printer().set_selected(true); }},
    {"printer_refusing_then_esc", numbered_lines(10), "F4 Esc"},
    {"printer_timing_out", "abc\r\n", "F4", [](PcOptions&) {},
     [](Machine& pc) {
       // Selected as in `printed`, so that the time-outs asked for next are what differs for the
       // printer.
       pc.printer().set_selected(true);
       pc.printer().refuse_next(3, Printer::time_out);
     }},
    {"mouse_clicks_and_moves", numbered_lines(100),
     "click:right click:right click:left move:-2 move:3 click:middle x"},
    {"no_mouse", numbered_lines(100), "click:right PgDn", [](PcOptions& o) { o.mouse = false; }},
    {"monochrome", numbered_lines(30), "PgDn F1", [](PcOptions& o) { o.mono = true; }},
    {"left_clearing_the_screen", numbered_lines(3), "Down Esc"},
    {"left_keeping_the_screen", numbered_lines(3), "Down F10"},
    {"ctrl_break", numbered_lines(3), "C-Break"},
};

class ChildParity : public testing::TestWithParam<ParityCase> {};

TEST_P(ChildParity, SameScreenFilesAndPrinter) {
  // The run in this process is the reference. The two come one after the other and share nothing
  // but the case.
  const Outcome here = run<Pc>(GetParam());
  const Outcome there = run<PcChild>(GetParam());
  EXPECT_EQ(there.result, here.result);
  EXPECT_EQ(there.tokens_used, here.tokens_used);
  // Compared inside EXPECT_TRUE, so a mismatch prints one line rather than two whole frames.
  EXPECT_TRUE(there.frame == here.frame) << "the screens differ";
  EXPECT_EQ(there.mode, here.mode);
  EXPECT_EQ(there.border, here.border);
  EXPECT_EQ(there.palette, here.palette);
  EXPECT_EQ(there.printed, here.printed);
  EXPECT_EQ(there.ended, here.ended);
  EXPECT_EQ(there.missing, here.missing);
  // The copy's own file is among them, so what F3 saves there is compared as well.
  EXPECT_EQ(there.files, here.files);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ChildParity, testing::ValuesIn(parity_cases), case_name);

}  // namespace
}  // namespace mirald::test
