// What one emulated PC costs in resident memory over its whole life, the
// run and the teardown included: fuzzing and the test suites build
// thousands of them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "cli/script.h"
#include "cli/shot.h"
#include "tests/fuzz/scratch_dir.h"
#include "tests/robustness/fault_copy.h"

namespace mirald::robust {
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
  ScratchDir dir;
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

}  // namespace
}  // namespace mirald::robust
