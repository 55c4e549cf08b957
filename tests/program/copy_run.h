// Runs a real copy in the emulated PC: a text made into a copy by the copy
// maker, the program's own machine code, a script of keys and mouse
// actions, and then a look at the screen, the fields and the files.
//
// The same suites run on both CPU engines: with MIRALD_TEST_ENGINE set to
// "interpreter" the copy runs on the interpreter, and a twin on Unicorn runs
// beside it with the same script, which must leave the same screen, cursor,
// printer stream, files and ending after each part of it. The twin follows
// until the test reaches into the PC itself (pc()), which it cannot mirror.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/shot.h"
#include "machine/pc.h"
#include "maker/copy_options.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {

struct Setup {
  maker::CopyOptions copy = default_copy();
  PcOptions pc = {};
  // Called on the PC before the program runs (printer states, faults).
  std::function<void(Pc&)> prepare;
  // A copy file of this name is kept in the directory, for F3.
  bool write_program_file = true;

  static maker::CopyOptions default_copy();
};

// Inside a TEST body gtest's Test::Setup hides the name; tests say RunSetup.
using RunSetup = Setup;

class CopyRun {
 public:
  // `text` is taken as code page 437 bytes, line ends as they are.
  CopyRun(std::string_view text, std::string_view script, Setup setup = {});

  // Delivers more tokens and runs until the program waits again.
  void more(std::string_view script);

  Pc& pc() {
    twin_.reset();
    return *pc_;
  }
  const cli::ShotResult& result() const { return result_; }
  bool ended() const { return pc_->ended(); }
  const std::filesystem::path& dir() const { return dir_.path(); }
  const std::vector<std::uint8_t>& copy() const { return copy_; }

  // The 80 character bytes of a screen row, and cells.
  std::string row(int r) const;
  std::uint8_t ch(int r, int c) const;
  std::uint8_t attr(int r, int c) const;
  Cursor cursor() const;

  // Fields of the loaded image, by image offset.
  std::uint8_t byte(std::uint16_t image_offset) const;
  std::uint16_t word(std::uint16_t image_offset) const;
  // `top` as a line number counted from 1, assuming CR LF or LF line ends.
  int top_line() const;

  std::string file(const std::string& name) const;
  bool has_file(const std::string& name) const;

 private:
  TempDir dir_;
  std::vector<std::uint8_t> copy_;
  std::unique_ptr<Pc> pc_;
  cli::ShotResult result_;
  std::unique_ptr<TempDir> twin_dir_;
  std::unique_ptr<Pc> twin_;
  std::map<std::uintmax_t, std::string> twin_names_;
  std::string script_so_far_;
  std::uint16_t text_start_ = 0;
};

// Lines "line 1" ... "line N", each ended with CR LF.
std::string numbered_lines(int count);

// The first `n` characters of a row, for readable assertions.
std::string trimmed(const std::string& row);

}  // namespace mirald::test
