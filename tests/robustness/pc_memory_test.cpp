// What one emulated PC costs in resident memory over its whole life, the
// run and the teardown included: fuzzing and the test suites build
// thousands of them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "cli/script.h"
#include "cli/shot.h"
#include "machine/pc.h"
#include "tests/robustness/fault_copy.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {
namespace {

// The peak resident size in kB since the last reset, from /proc.
long peak_kb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

bool reset_peak() { return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5"); }

TEST(PcMemory, APcAndItsTeardownStaySmall) {
  TempDir dir;
  const Bytes copy = small_copy();
  if (!reset_peak() || peak_kb() < 0) GTEST_SKIP() << "no peak resident size to read here";
  const long before = peak_kb();
  for (int i = 0; i < 3; ++i) {
    auto pc = start(copy, dir.path());
    // F2 makes the program write over its own code's pages.
    cli::run_script(*pc, cli::parse_script("PgDn F2 Esc F1 Esc"));
  }
  // The engine's own tables and one megabyte of PC memory; a flush of the
  // whole translation buffer would add a gigabyte.
  EXPECT_LT(peak_kb() - before, 256 * 1024);
}

// A copy that writes over the instruction it runs, at every turn of a loop:
// each turn makes Unicorn translate that code again. Unicorn 2.0.1 keeps
// every translation until its gigabyte buffer is full and then crashed the
// host (in its page bookkeeping, after some 15 s of this); the emulated PC
// renews its engine long before, and the program runs on as it was.
TEST(PcMemory, ACopyThatKeepsRewritingTheCodeItRunsStaysSmall) {
  TempDir dir;
  // mov si, 1234h; mov di, 5678h; mov dx, 2
  // outer: mov cx, FFFFh
  // turn:  mov byte [turn + 4], 90h   (its own last byte)
  //        loop turn
  //        dec dx; jnz outer
  // mov [4000h], si; mov [4002h], di; mov [4004h], dx; mov ax, 4C00h; int 21h
  const Bytes image = {0xBE, 0x34, 0x12, 0xBF, 0x78, 0x56, 0xBA, 0x02, 0x00, 0xB9,
                       0xFF, 0xFF, 0xC6, 0x06, 0x10, 0x01, 0x90, 0xE2, 0xF9, 0x4A,
                       0x75, 0xF3, 0x89, 0x36, 0x00, 0x40, 0x89, 0x3E, 0x02, 0x40,
                       0x89, 0x16, 0x04, 0x40, 0xB8, 0x00, 0x4C, 0xCD, 0x21};
  if (!reset_peak() || peak_kb() < 0) GTEST_SKIP() << "no peak resident size to read here";
  const long before = peak_kb();
  PcOptions options;
  options.dir = dir.path();
  Pc pc(image, options);
  Stop stop = Stop::slice;
  for (int run = 0; run < 1000 && stop == Stop::slice; ++run) stop = pc.run(100'000);
  ASSERT_EQ(stop, Stop::ended) << pc.crash_message();
  const auto memory = pc.segment_memory();
  const auto word = [&](std::size_t at) { return memory[at] | memory[at + 1] << 8; };
  EXPECT_EQ(word(0x4000), 0x1234);
  EXPECT_EQ(word(0x4002), 0x5678);
  EXPECT_EQ(word(0x4004), 0);
  // Some 260 000 translations; kept, they would take over 100 MB.
  EXPECT_LT(peak_kb() - before, 64 * 1024);
}

}  // namespace
}  // namespace mirald::test
