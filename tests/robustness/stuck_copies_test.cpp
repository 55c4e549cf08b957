// Copies that never wait for input, and copies that crash: `mirald shot`
// stops the first after its budget and reports the second, each with a
// message and status 2, and never hangs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "cli/shot.h"
#include "tests/robustness/fault_copy.h"
#include "tests/support/case_name.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {
namespace {

using test::PrintTo;

using testing::HasSubstr;

struct BadStart {
  const char* name;
  Bytes code;           // put where the copy starts
  const char* message;  // what shot says
};

// The short jumps count back from the end of the jump: EB FE (-2) lands on itself, EB FA (-6) on
// the first byte of its six. The last entry is finite but long: ECX starts at 0, the first
// decrement wraps it to FFFFFFFFh, and the loop would need 2^32 turns to end, far beyond the
// budget of 200000 blocks.
const BadStart looping[] = {
    {"jump_to_itself", {0xEB, 0xFE}, "ran 200000 blocks without waiting for input"},
    {"video_calls_forever", {0xB4, 0x0F, 0xCD, 0x10, 0xEB, 0xFA}, "without waiting for input"},
    {"printer_status_forever",
     {0xB4, 0x02, 0x31, 0xD2, 0xCD, 0x17, 0xEB, 0xF8},
     "without waiting for input"},
    {"halt_forever", {0xF4, 0xEB, 0xFD}, "without waiting for input"},
    {"count_down_a_long_way",
     {0x66, 0x31, 0xC9, 0x66, 0x49, 0x75, 0xFC},
     "without waiting for input"},
};

// The divide error comes from DIV AL with AX just cleared. The messages that stop at "1000:0" are
// matched as substrings, so the remaining digits of the offset are left open.
const BadStart crashing[] = {
    {"invalid_opcode", {0x0F, 0x0B}, "the program crashed: invalid instruction at 1000:0"},
    {"divide_by_zero", {0x31, 0xC0, 0xF6, 0xF0}, "the program crashed: divide error at 1000:0"},
    {"jump_past_the_image",
     {0xE9, 0x00, 0x80},
     "the program crashed: the code ran past the end of its 64 KB segment"},
    {"far_jump_into_the_screen",
     {0xEA, 0x00, 0x00, 0x00, 0xB8},
     "the program crashed: the code ran into the screen memory, where this PC runs no code at "
     "B800:0000"},
};

class BadCopy : public testing::TestWithParam<BadStart> {
 protected:
  Bytes copy() const {
    Bytes bytes = small_copy();
    // Only the start-up code is replaced, in a fresh small copy, so no case sees another's patch.
    patch_start(bytes, GetParam().code);
    return bytes;
  }
  TempDir dir_;
};

// An empty subclass per table: googletest instantiates parameters by suite name, so the looping
// and the crashing cases each get their own tests.
class Looping : public BadCopy {};

TEST_P(Looping, IsStoppedByTheBudget) {
  const Bytes bytes = copy();
  auto pc = start(bytes, dir_.path());
  // The script is empty, so no key is needed to reach the loop. The budget has to stay equal to
  // the 200000 that the first entry's message quotes.
  const auto result = cli::run_script(*pc, {}, 200'000);
  EXPECT_EQ(result.outcome, cli::ShotResult::Outcome::over_budget);
  EXPECT_THAT(result.message, HasSubstr(GetParam().message));
}

TEST_P(Looping, ShotSaysSoAndFails) {
  write_file(dir_.path() / "LOOP.COM", copy());
  const auto result = run_process(
      {MIRALD_BINARY, "shot", (dir_.path() / "LOOP.COM").string(), "--budget", "200000"});
  EXPECT_EQ(result.status, 2);
  // Checks only the file name and the count, which hold for the whole table; the wording of each
  // entry is checked in the in-process test above.
  EXPECT_THAT(result.output, HasSubstr("LOOP.COM: the program ran 200000 blocks"));
}

INSTANTIATE_TEST_SUITE_P(Copies, Looping, testing::ValuesIn(looping), case_name);

class Crashing : public BadCopy {};

TEST_P(Crashing, ShotSaysWhereAndFails) {
  write_file(dir_.path() / "CRASH.COM", copy());
  const auto result = run_process({MIRALD_BINARY, "shot", (dir_.path() / "CRASH.COM").string()});
  EXPECT_EQ(result.status, 2);
  // The message is a const char*, so one side must become a std::string before the two can be
  // joined.
  EXPECT_THAT(result.output, HasSubstr("CRASH.COM: " + std::string(GetParam().message)));
}

INSTANTIATE_TEST_SUITE_P(Copies, Crashing, testing::ValuesIn(crashing), case_name);

TEST(MissingFunctions, ShotNamesEachOnceOnStandardError) {
  TempDir dir;
  Bytes bytes = small_copy();
  patch_start(bytes, missing_calls_then_exit());
  write_file(dir.path() / "ODD.COM", bytes);
  const auto result =
      run_process({MIRALD_BINARY, "shot", (dir.path() / "ODD.COM").string(), "-o", "/dev/null"});
  EXPECT_EQ(result.status, 0);
  // Compares the whole output, so a function named twice fails, as does any other text; the shot
  // itself goes to /dev/null.
  EXPECT_EQ(result.output, missing_calls_report("mirald shot"));
}

// The default budget stops a stuck copy too, without --budget.
TEST(Budget, DefaultStopsAStuckCopy) {
  TempDir dir;
  Bytes bytes = small_copy();
  // Takes the first entry, the jump to itself, by position: keep an endless loop there if the
  // table is reordered.
  patch_start(bytes, looping[0].code);
  write_file(dir.path() / "LOOP.COM", bytes);
  const auto result = run_process({MIRALD_BINARY, "shot", (dir.path() / "LOOP.COM").string()});
  EXPECT_EQ(result.status, 2);
  EXPECT_THAT(result.output, HasSubstr("ran 50000000 blocks without waiting for input"));
}

}  // namespace
}  // namespace mirald::test
