#include "machine/pc.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "machine/dos/error.h"
#include "tests/machine/pc_harness.h"
#include "tests/support/case_name.h"

namespace mirald::test {
namespace {

using test::PrintTo;

using namespace std::string_view_literals;

using PcLoad = PcHarness;

TEST_F(PcLoad, BuildsThePspAndStartsAtTheImage) {
  Code code;
  code.store_segment(1, results)
      .store_segment(3, results + 2)
      .store_segment(0, results + 4)
      .store_segment(2, results + 6)
      .store(R16::sp, results + 8)
      .exit();
  auto pc = load(code);
  ASSERT_EQ(pc->run(1000), Stop::ended);
  const auto m = pc->segment_memory();
  EXPECT_EQ(m[0], 0xCD);
  EXPECT_EQ(m[1], 0x20);
  EXPECT_EQ(word(*pc, 2), 0xA000);
  EXPECT_EQ(m[0x80], 0);
  EXPECT_EQ(m[0x81], 0x0D);
  EXPECT_EQ(m[0x100], code.image()[0]);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(word(*pc, results + 2 * i), pc->segment()) << i;
  EXPECT_EQ(word(*pc, results + 8), 0xFFFE);
  EXPECT_EQ(word(*pc, 0xFFFE), 0);
}

TEST_F(PcLoad, ARetFromTheTopOfTheStackEndsTheProgram) {
  Code code;
  code.bytes({0xC3});
  auto pc = load(code);
  EXPECT_EQ(pc->run(1000), Stop::ended);
  EXPECT_TRUE(pc->ended());
  EXPECT_EQ(pc->run(1000), Stop::ended);
}

TEST_F(PcLoad, RefusesAnImageWithNoRoomForTheStack) {
  const std::vector<std::uint8_t> fits(0xFE00, 0x90), too_big(0xFF00, 0x90);
  EXPECT_NO_THROW(Pc(fits, options()));
  EXPECT_THROW(Pc(too_big, options()), std::invalid_argument);
}

struct ScreenCase {
  bool mono;
  std::uint8_t attr;
  int mode;
  std::uint32_t buffer;
};

std::string label(const ScreenCase& c) {
  char name[16];
  std::snprintf(name, sizeof name, "%sAttr%02X", c.mono ? "Mono" : "Colour", c.attr);
  return name;
}

class PcScreen : public PcHarness, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(PcScreen, StartsBlankInTheChosenAttribute) {
  auto o = options();
  o.mono = GetParam().mono;
  o.screen_attr = GetParam().attr;
  Code code;
  call(code, 0x10, 0x0F00).exit();
  auto pc = load(code, o);
  const CallResult r = call_once(*pc);
  EXPECT_EQ(r.ax, 0x5000 | GetParam().mode);
  EXPECT_EQ(pc->video().mode(), GetParam().mode);
  EXPECT_EQ(pc->video().cursor(), (Cursor{0, 0}));
  const auto screen = pc->video().screen();
  for (std::size_t i = 0; i < screen.size(); i += 2) {
    ASSERT_EQ(screen[i], 0x20) << i;
    ASSERT_EQ(screen[i + 1], GetParam().attr) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, PcScreen,
                         ::testing::Values(ScreenCase{false, 0x07, 3, 0xB8000},
                                           ScreenCase{true, 0x07, 7, 0xB0000},
                                           ScreenCase{false, 0x1E, 3, 0xB8000}),
                         label_name);

TEST_F(PcLoad, TheProgramWritesTheScreenBufferOfItsMode) {
  for (bool mono : {false, true}) {
    auto o = options();
    o.mono = mono;
    Code code;
    // mov ax, buffer; mov es, ax; mov word [es:160], 0x4E41
    code.mov(R16::ax, mono ? 0xB000 : 0xB800)
        .bytes({0x8E, 0xC0, 0x26, 0xC7, 0x06, 0xA0, 0x00, 0x41, 0x4E})
        .exit();
    auto pc = load(code, o);
    ASSERT_EQ(pc->run(1000), Stop::ended);
    EXPECT_EQ(pc->video().screen()[160], 'A') << mono;
    EXPECT_EQ(pc->video().screen()[161], 0x4E) << mono;
  }
}

using PcWaiting = PcHarness;

// Counts its status calls at results + 2 until a key comes, then reads it.
Code status_loop() {
  Code code;
  const std::uint16_t loop = code.here();
  code.mov(R16::ax, 0x0B00)
      .interrupt(0x21)
      .store(R16::ax, results)
      .increment(results + 2)
      .jump_if_al(0, loop)
      .mov(R16::ax, 0x0000)
      .interrupt(0x16)
      .store(R16::ax, results + 4)
      .exit();
  return code;
}

// A status call that finds no key lets the program go on with what it does
// then; the run waits at its next look at the keyboard, which is made again
// on resuming, so input given at the wait is what that look sees.
TEST_F(PcWaiting, StatusWithoutAKeyWaitsAtTheNextLook) {
  auto pc = load(status_loop());
  EXPECT_EQ(pc->run(100000), Stop::waiting);
  EXPECT_EQ(word(*pc, results) & 0xFF, 0);
  EXPECT_EQ(word(*pc, results + 2), 1);  // on past the empty answer, stopped at the next call
  EXPECT_EQ(pc->run(100000), Stop::waiting);
  EXPECT_EQ(word(*pc, results + 2), 2);
  pc->keyboard().push({'a', 0x1E});
  EXPECT_EQ(pc->run(100000), Stop::ended);
  EXPECT_EQ(word(*pc, results) & 0xFF, 0xFF);
  EXPECT_EQ(word(*pc, results + 2), 3);
  EXPECT_EQ(word(*pc, results + 4), 0x1E61);
  EXPECT_TRUE(pc->keyboard().empty());
}

// A runner's PC also stops at the first status call that finds no key
// since the start and since each wait, once the program has done what it
// does with its input (a copy repaints there), and then goes on to the
// wait; a program that only keeps asking stops there once.
TEST_F(PcWaiting, StopAtIdleStopsAtTheFirstEmptyStatusSinceEachWait) {
  Code code;
  const std::uint16_t loop = code.here();
  // turn: inc word [results + 2]; mov ah, 0Bh; int 21h; cmp al, 0; je turn
  //       mov ah, 08h; int 21h; mov [results + 4], ax; jmp turn
  code.increment(results + 2)
      .mov(R16::ax, 0x0B00)
      .interrupt(0x21)
      .jump_if_al(0, loop)
      .mov(R16::ax, 0x0800)
      .interrupt(0x21)
      .store(R16::ax, results + 4)
      .jump(loop);
  PcOptions o = options();
  o.stop_at_idle = true;
  auto pc = load(code, o);
  const auto turns = [&] { return word(*pc, results + 2); };
  EXPECT_EQ(pc->run(100000), Stop::idle);
  EXPECT_EQ(turns(), 1);
  EXPECT_EQ(pc->run(100000), Stop::waiting);
  EXPECT_EQ(turns(), 2);
  for (std::uint16_t key : {0x1E61, 0x3062}) {
    pc->keyboard().push({static_cast<std::uint8_t>(key), static_cast<std::uint8_t>(key >> 8)});
    EXPECT_EQ(pc->run(100000), Stop::idle);
    EXPECT_EQ(word(*pc, results + 4) & 0xFF, key & 0xFF);
    const std::uint16_t seen = turns();
    EXPECT_EQ(pc->run(100000), Stop::waiting);
    EXPECT_EQ(turns(), seen + 1);
  }
  // Without it the same program only waits.
  auto plain = load(code);
  EXPECT_EQ(plain->run(100000), Stop::waiting);
  EXPECT_EQ(word(*plain, results + 2), 2);
}

TEST_F(PcWaiting, BiosReadWaitsOnTheCallItself) {
  Code code;
  code.increment(results + 2).mov(R16::ax, 0x1000).interrupt(0x16).store(R16::ax, results).exit();
  auto pc = load(code);
  EXPECT_EQ(pc->run(100000), Stop::waiting);
  EXPECT_EQ(pc->run(100000), Stop::waiting);
  pc->keyboard().push({0, 0x50});
  EXPECT_EQ(pc->run(100000), Stop::ended);
  EXPECT_EQ(word(*pc, results), 0x5000);
  EXPECT_EQ(word(*pc, results + 2), 1);  // the call was made again, not the code before it
}

TEST_F(PcWaiting, DosReadGivesAnExtendedKeyInTwoCalls) {
  Code code;
  code.increment(results + 6)
      .mov(R16::ax, 0x0800)
      .interrupt(0x21)
      .store(R16::ax, results)
      .mov(R16::ax, 0x0800)
      .interrupt(0x21)
      .store(R16::ax, results + 2)
      .mov(R16::ax, 0x0800)
      .interrupt(0x21)
      .store(R16::ax, results + 4)
      .exit();
  auto pc = load(code);
  EXPECT_EQ(pc->run(100000), Stop::waiting);
  pc->keyboard().push({0, 0x4F});
  EXPECT_EQ(pc->run(100000), Stop::waiting);
  EXPECT_EQ(word(*pc, results) & 0xFF, 0);
  EXPECT_EQ(word(*pc, results + 2) & 0xFF, 0x4F);
  pc->keyboard().push({'o', 0x18});
  EXPECT_EQ(pc->run(100000), Stop::ended);
  EXPECT_EQ(word(*pc, results + 4), 0x086F);
  EXPECT_EQ(word(*pc, results + 6), 1);
}

TEST_F(PcWaiting, KeyStatusLeavesTheKeyAndNeverWaitsByItself) {
  Code code;
  call(code, 0x16, 0x0100).exit();
  auto none = load(code);
  EXPECT_TRUE(call_once(*none).zero());

  auto one = load(code);
  one->keyboard().push({0x1B, 0x01});
  const CallResult r = call_once(*one);
  EXPECT_FALSE(r.zero());
  EXPECT_EQ(r.ax, 0x011B);
  EXPECT_EQ(one->keyboard().size(), 1u);
}

TEST_F(PcWaiting, KeyStatusWaitsWhileThePrinterRefuses) {
  Code code;
  code.mov(R16::ax, 0x0041).mov(R16::dx, 0).interrupt(0x17);  // refused: not selected
  call(code, 0x16, 0x0100).exit();
  auto pc = load(code);
  EXPECT_EQ(pc->run(100000), Stop::waiting);
  EXPECT_TRUE(pc->printer().refusing());
  EXPECT_EQ(pc->run(100000), Stop::ended);
  EXPECT_TRUE(result(*pc).zero());
}

struct BreakCase {
  const char* name;
  std::uint16_t ax;  // AH selects the DOS keyboard call
  bool ctrl_break;   // else Ctrl-C typed
};

class PcBreak : public PcHarness, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(PcBreak, EndsTheProgramInADosKeyboardCall) {
  Code code;
  code.mov(R16::ax, 0x0200 | 0x1F).mov(R16::dx, 0).interrupt(0x10);  // cursor moves first
  call(code, 0x21, GetParam().ax).increment(results + 10).exit();
  auto pc = load(code);
  if (GetParam().ctrl_break) {
    pc->keyboard().push_break();
  } else {
    pc->keyboard().push({0x03, 0x2E});
  }
  pc->keyboard().push({'x', 0x2D});
  const auto before = pc->video().screen();
  EXPECT_EQ(pc->run(100000), Stop::ended);
  EXPECT_EQ(word(*pc, results + 10), 0);  // never came back from the call
  EXPECT_EQ(pc->video().screen(), before);
  EXPECT_EQ(pc->keyboard().size(), GetParam().ctrl_break ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Calls, PcBreak,
                         ::testing::Values(BreakCase{"StatusCtrlC", 0x0B00, false},
                                           BreakCase{"StatusBreak", 0x0B00, true},
                                           BreakCase{"ReadCtrlC", 0x0800, false},
                                           BreakCase{"ReadBreak", 0x0800, true}),
                         [](const auto& info) { return info.param.name; });

TEST_F(PcWaiting, ABreakTypedWhileADosReadWaitsEndsTheProgram) {
  Code code;
  code.mov(R16::ax, 0x0800).interrupt(0x21).increment(results).exit();
  auto pc = load(code);
  ASSERT_EQ(pc->run(100000), Stop::waiting);
  ASSERT_EQ(pc->run(100000), Stop::waiting);
  pc->keyboard().push_break();
  EXPECT_EQ(pc->run(100000), Stop::ended);
  EXPECT_EQ(word(*pc, results), 0);
  EXPECT_TRUE(pc->keyboard().empty());
}

TEST_F(PcWaiting, TheBiosDeliversCtrlCAsAKey) {
  Code code;
  call(code, 0x16, 0x0000).exit();
  auto pc = load(code);
  pc->keyboard().push({0x03, 0x2E});
  EXPECT_EQ(call_once(*pc).ax, 0x2E03);
}

using PcBudget = PcHarness;

TEST_F(PcBudget, StopsALoopThatNeverAsksForInput) {
  Code code;
  code.bytes({0xEB, 0xFE});
  auto pc = load(code);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pc->run(10000), Stop::slice);
  EXPECT_FALSE(pc->ended());
}

TEST_F(PcBudget, ASlicedRunResumesWhereItStopped) {
  // Counts to 500 in a word, with a call to an absent vector in the loop.
  Code code;
  const std::uint16_t loop = code.here();
  code.increment(results)
      .interrupt(0x60)
      .mov(R16::ax, 0)
      .bytes({0xA1, results & 0xFF, results >> 8})  // mov ax, [results]
      .bytes({0x3D, 0xF4, 0x01})                    // cmp ax, 500
      .bytes({0x75, 0x00});
  const std::uint16_t after = code.here();
  code.exit();
  auto image = code.image();
  image[after - 0x100 - 1] = static_cast<std::uint8_t>(loop - after);
  Pc pc(image, options());
  int slices = 0;
  Stop s;
  while ((s = pc.run(3)) == Stop::slice) ++slices;
  EXPECT_EQ(s, Stop::ended) << pc.crash_message();
  EXPECT_EQ(word(pc, results), 500);
  EXPECT_GT(slices, 100);
}

// A HLT waits for the next interrupt, which on a PC always comes: the
// program goes on within the same run, and only a loop of them spends the
// budget.
TEST_F(PcBudget, AHaltLetsTheProgramGoOn) {
  Code code;
  code.bytes({0xF4}).increment(results).exit();
  auto pc = load(code);
  EXPECT_EQ(pc->run(100000), Stop::ended);
  EXPECT_EQ(word(*pc, results), 1);
  Code loop;
  loop.bytes({0xF4, 0xEB, 0xFD});  // hlt; jmp back to it
  EXPECT_EQ(load(loop)->run(1000), Stop::slice);
}

TEST_F(PcBudget, CountsTheInstructionsOfTheProgram) {
  auto o = options();
  o.count_instructions = true;
  Code code;
  code.bytes({0x90, 0x90, 0x90, 0x90, 0x90}).exit();
  auto pc = load(code, o);
  ASSERT_EQ(pc->run(1000), Stop::ended);
  EXPECT_EQ(pc->instructions(), 7u);
}

struct CrashCase {
  const char* name;
  std::vector<std::uint8_t> code;
  std::string message;
};

class PcCrash : public PcHarness, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(PcCrash, StopsWithAMessageAndStaysStopped) {
  auto pc = std::make_unique<Pc>(GetParam().code, options());
  EXPECT_EQ(pc->run(100000), Stop::crashed);
  EXPECT_EQ(pc->crash_message(), GetParam().message);
  EXPECT_EQ(pc->run(100000), Stop::crashed);
  EXPECT_FALSE(pc->ended());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PcCrash,
    ::testing::Values(
        CrashCase{"Ud2",
                  {0x90, 0x90, 0x0F, 0x0B},
                  "the program crashed: invalid instruction at 1000:0102"},
        CrashCase{"UndefinedOpcode",
                  {0x90, 0x0F, 0xFF},
                  "the program crashed: invalid instruction at 1000:0101"},
        // xor cx, cx; div cx
        CrashCase{"DivideByZero",
                  {0x31, 0xC9, 0xF7, 0xF1},
                  "the program crashed: divide error at 1000:0102"},
        // DOS's divide handler ends the program, however it was reached.
        CrashCase{"Int0", {0x90, 0xCD, 0x00}, "the program crashed: divide error at 1000:0103"},
        CrashCase{"DivideAfterInt0",
                  {0x31, 0xC9, 0xEB, 0x02, 0xCD, 0x00, 0xF7, 0xF1},
                  "the program crashed: divide error at 1000:0106"},
        // mov eax, [dword 0x200000]
        CrashCase{"ReadOutsideMemory",
                  {0x67, 0x66, 0xA1, 0x00, 0x00, 0x20, 0x00},
                  "the program crashed: memory access outside the PC's memory at 1000:0100"}),
    [](const auto& info) { return info.param.name; });

// Whatever the bytes, the host survives and every run ends in a known way:
// the program waits for a key, spends its slice, ends through DOS, or
// crashes with a message that names the fault and where it happened (an
// offset past the segment's end when the code ran off it); after the end or
// a crash the PC stays there.
void expect_known_stop(const Pc& pc, Stop s) {
  static const std::regex crash("the program crashed: .+ at [0-9A-F]{4}:[0-9A-F]{4,8}");
  switch (s) {
    case Stop::waiting:
    case Stop::slice:
    case Stop::idle:
      EXPECT_FALSE(pc.ended());
      EXPECT_EQ(pc.crash_message(), "");
      return;
    case Stop::ended:
      EXPECT_TRUE(pc.ended());
      EXPECT_EQ(pc.crash_message(), "");
      return;
    case Stop::crashed:
      EXPECT_FALSE(pc.ended());
      EXPECT_TRUE(std::regex_match(pc.crash_message(), crash)) << pc.crash_message();
      return;
  }
  ADD_FAILURE() << "a stop of no known kind: " << static_cast<int>(s);
}

TEST_F(PcLoad, SurvivesRandomImages) {
  std::mt19937 random(1234);
  std::set<Stop> seen;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::uint8_t> image(256 + round * 61);
    for (auto& b : image) b = static_cast<std::uint8_t>(random());
    Pc pc(image, options());
    for (int i = 0; i < 3; ++i) {
      pc.keyboard().push({'a', 0x1E});
      const Stop s = pc.run(100);
      expect_known_stop(pc, s);
      seen.insert(s);
      if (s == Stop::ended || s == Stop::crashed) {
        const std::string message = pc.crash_message();
        EXPECT_EQ(pc.run(100), s);
        EXPECT_EQ(pc.crash_message(), message);
        break;
      }
    }
  }
  // Random code crashes far more often than not; a table that never crashed
  // would mean the bytes never ran.
  EXPECT_TRUE(seen.contains(Stop::crashed));
}

// A jump into the zeros after the image runs `add [bx+si], al` over and over,
// writing into pages that hold translated code: Unicorn 2.0.1 crashed the
// host in its page bookkeeping on such a storm.
TEST_F(PcLoad, SurvivesACopyThatWritesOverItsOwnCode) {
  const std::vector<std::uint8_t> image = {0xE9, 0xE9};
  PcOptions o = options();
  o.mouse = false;
  Pc pc(image, o);
  for (int i = 0; i < 2; ++i) {
    const Stop s = pc.run(2000);
    if (s == Stop::crashed) break;
    ASSERT_EQ(s, Stop::slice);
  }
}

// Translations are kept from run to run and from PC to PC: code that was
// run and is then written over, by the program or by the host, runs anew.
using PcCode = PcHarness;

constexpr std::uint16_t routine = 0x3000;  // mov ax, imm16; ret

Code& with_routine(Code& code, std::uint16_t ax) {
  code.put_at(routine,
              {0xB8, static_cast<std::uint8_t>(ax), static_cast<std::uint8_t>(ax >> 8), 0xC3});
  return code;
}

// Runs the program to its wait for a key, puts `ax` in the routine's
// immediate as the host, and runs it on to its end with a key.
void write_routine_while_waiting(Pc& pc, std::uint16_t ax) {
  ASSERT_EQ(pc.run(1000), Stop::waiting) << pc.crash_message();
  const auto memory = pc.segment_memory();
  memory[routine + 1] = static_cast<std::uint8_t>(ax);
  memory[routine + 2] = static_cast<std::uint8_t>(ax >> 8);
  pc.keyboard().push({'a', 0x1E});
  ASSERT_EQ(pc.run(1000), Stop::ended) << pc.crash_message();
}

TEST_F(PcCode, RunsWhatTheProgramWroteOverCodeThatRan) {
  Code code;
  code.call_near(routine).store(R16::ax, results);
  // mov word [routine + 1], 0x2222
  code.bytes({0xC7, 0x06, (routine + 1) & 0xFF, (routine + 1) >> 8, 0x22, 0x22});
  code.call_near(routine).store(R16::ax, results + 2).exit();
  with_routine(code, 0x1111);
  auto pc = load(code);
  ASSERT_EQ(pc->run(1000), Stop::ended) << pc->crash_message();
  EXPECT_EQ(word(*pc, results), 0x1111);
  EXPECT_EQ(word(*pc, results + 2), 0x2222);
}

TEST_F(PcCode, RunsWhatADosCallWroteOverCodeThatRan) {
  Code code;
  code.call_near(routine).store(R16::ax, results);
  // The current directory, the root's empty string, ends in a NUL at DS:SI:
  // over the high byte of the routine's AX.
  code.mov(R16::si, routine + 2).mov(R16::dx, 0).mov(R16::ax, 0x4700).interrupt(0x21);
  code.call_near(routine).store(R16::ax, results + 2).exit();
  with_routine(code, 0x1111);
  auto pc = load(code);
  ASSERT_EQ(pc->run(1000), Stop::ended) << pc->crash_message();
  EXPECT_EQ(word(*pc, results), 0x1111);
  EXPECT_EQ(word(*pc, results + 2), 0x0011);
}

TEST_F(PcCode, RunsWhatTheHostWroteOverCodeThatRanBetweenTwoRuns) {
  Code code;
  code.call_near(routine).store(R16::ax, results);
  code.mov(R16::ax, 0x0000).interrupt(0x16);  // waits for a key
  code.call_near(routine).store(R16::ax, results + 2).exit();
  with_routine(code, 0x1111);
  auto pc = load(code);
  write_routine_while_waiting(*pc, 0x3333);
  if (HasFatalFailure()) return;
  EXPECT_EQ(word(*pc, results), 0x1111);
  EXPECT_EQ(word(*pc, results + 2), 0x3333);
}

// The program writes over code and runs the new code; the host then puts
// back the bytes that ran first: what runs is what the memory holds, not the
// translation of the program's bytes (nor the first one).
TEST_F(PcCode, RunsWhatTheHostPutBackOverCodeTheProgramRewrote) {
  Code code;
  code.call_near(routine).store(R16::ax, results);
  // mov word [routine + 1], 0x2222
  code.bytes({0xC7, 0x06, (routine + 1) & 0xFF, (routine + 1) >> 8, 0x22, 0x22});
  code.call_near(routine).store(R16::ax, results + 2);
  code.mov(R16::ax, 0x0000).interrupt(0x16);  // waits for a key
  code.call_near(routine).store(R16::ax, results + 4).exit();
  with_routine(code, 0x1111);
  auto pc = load(code);
  write_routine_while_waiting(*pc, 0x1111);
  if (HasFatalFailure()) return;
  EXPECT_EQ(word(*pc, results), 0x1111);
  EXPECT_EQ(word(*pc, results + 2), 0x2222);
  EXPECT_EQ(word(*pc, results + 4), 0x1111);
}

TEST_F(PcCode, ALaterPcRunsItsOwnCodeOnAFreshCpu) {
  for (const std::uint16_t ax : {0x1111, 0x2222}) {
    Code code;
    // The first PC leaves SI and DI set; the next one must not see them.
    code.store(R16::si, results + 2).store(R16::di, results + 4);
    code.mov(R16::si, 0xBEEF).mov(R16::di, 0xCAFE);
    code.call_near(routine).store(R16::ax, results).exit();
    with_routine(code, ax);
    auto pc = load(code);
    ASSERT_EQ(pc->run(1000), Stop::ended) << pc->crash_message();
    EXPECT_EQ(word(*pc, results), ax);
    EXPECT_EQ(word(*pc, results + 2), 0);
    EXPECT_EQ(word(*pc, results + 4), 0);
  }
}

TEST_F(PcCode, CountsTheSameInstructionsAfterAPcThatDidNotCount) {
  Code code;
  code.mov(R16::ax, 1).mov(R16::bx, 2).call_near(routine).exit();
  with_routine(code, 0x1111);
  const auto count = [&](bool counted) {
    PcOptions o = options();
    o.count_instructions = counted;
    Pc pc(code.image(), o);
    EXPECT_EQ(pc.run(1000), Stop::ended) << pc.crash_message();
    return pc.instructions();
  };
  const std::uint64_t first = count(true);
  count(false);
  // mov, mov, call, mov, ret, mov, int
  EXPECT_EQ(first, 7u);
  EXPECT_EQ(count(true), first);
}

TEST_F(PcCode, CountsARepStringInstructionOnceAndItsRepetitionsApart) {
  Code code;
  code.mov(R16::cx, 5).mov(R16::di, results);
  code.bytes({0xF3, 0xAA});  // rep stosb
  code.bytes({0xF3, 0xAA});  // again, with CX = 0: runs once, repeats nothing
  code.exit();
  PcOptions o = options();
  o.count_instructions = true;
  Pc pc(code.image(), o);
  ASSERT_EQ(pc.run(1000), Stop::ended) << pc.crash_message();
  EXPECT_EQ(pc.instructions(), 6u);
  // Unicorn runs the first one six times, the last to find CX at zero.
  EXPECT_EQ(pc.repetitions(), 5u);
}

// A shift or rotate of memory where a COM program keeps its data, on the
// page of its own code: both engines give the flags a 386 defines for it
// (Unicorn 2.0.1 got them wrong on a page that a write hook watched).
struct ShiftCase {
  const char* name;
  std::vector<std::uint8_t> shift;  // over the word at `operand`
  std::uint16_t defined;            // the flags it defines or leaves alone
};

constexpr std::uint16_t operand = 0x0F00;  // on the 4 KiB page of the code
constexpr std::uint8_t at_lo = operand & 0xFF, at_hi = operand >> 8;
// Of OF SF ZF AF PF CF: a shift leaves AF undefined, and OF too past a
// count of 1; a rotate leaves SF, ZF, AF and PF as they were.
constexpr std::uint16_t shift_by_1 = 0x08C5, shift_by_more = 0x00C5;
constexpr std::uint16_t rotate_by_1 = 0x08D5, rotate_by_more = 0x00D5;

const ShiftCase shift_cases[] = {
    {"shl_word_1", {0xD1, 0x26, at_lo, at_hi}, shift_by_1},
    {"shr_word_cl", {0xD3, 0x2E, at_lo, at_hi}, shift_by_more},
    {"sar_byte_cl", {0xD2, 0x3E, at_lo, at_hi}, shift_by_more},
    {"shl_word_imm", {0xC1, 0x26, at_lo, at_hi, 0x05}, shift_by_more},
    {"shl_byte_imm", {0xC0, 0x26, at_lo, at_hi, 0x07}, shift_by_more},
    {"rol_word_cl", {0xD3, 0x06, at_lo, at_hi}, rotate_by_more},
    {"ror_byte_1", {0xD0, 0x0E, at_lo, at_hi}, rotate_by_1},
    {"rcl_word_cl", {0xD3, 0x16, at_lo, at_hi}, rotate_by_more},
    {"rcr_byte_imm", {0xC0, 0x1E, at_lo, at_hi, 0x03}, rotate_by_more},
    {"shld_word_imm", {0x0F, 0xA4, 0x1E, at_lo, at_hi, 0x04}, shift_by_more},
    {"shld_word_cl", {0x0F, 0xA5, 0x1E, at_lo, at_hi}, shift_by_more},
    {"shrd_word_imm", {0x0F, 0xAC, 0x1E, at_lo, at_hi, 0x06}, shift_by_more},
    {"shrd_word_cl", {0x0F, 0xAD, 0x1E, at_lo, at_hi}, shift_by_more},
};

class PcShift : public PcHarness, public testing::WithParamInterface<ShiftCase> {};

TEST_P(PcShift, OfMemoryBesideTheCodeGivesTheSameFlagsOnBothEngines) {
  if (!interpreter_available()) GTEST_SKIP() << "this build has no interpreter";
  const ShiftCase& c = GetParam();
  // Each value twice: the shift's flags from a zero flag set and clear.
  const std::uint16_t values[] = {0x8001, 0x4000, 0x0000, 0xFFFF, 0x00F0};
  Code code;
  std::uint16_t at = results;
  for (std::uint16_t value : values) {
    for (std::uint8_t before : {0x00, 0xFF}) {
      // mov word [operand], value; mov bx, 9ABCh; mov cl, 3; mov ah, before; sahf
      code.bytes({0xC7, 0x06, at_lo, at_hi, std::uint8_t(value), std::uint8_t(value >> 8)})
          .mov(R16::bx, 0x9ABC)
          .bytes({0xB1, 0x03, 0xB4, before, 0x9E});
      for (std::uint8_t b : c.shift) code.bytes({b});
      code.store_flags(at).bytes({0xA1, at_lo, at_hi}).store(R16::ax, at + 2);
      at += 4;
    }
  }
  code.exit();
  ASSERT_LT(code.here(), operand);
  std::vector<std::uint16_t> seen[2];
  for (EngineKind engine : {EngineKind::unicorn, EngineKind::interpreter}) {
    PcOptions o = options();
    o.engine = engine;
    auto pc = load(code, o);
    ASSERT_EQ(pc->run(100'000), Stop::ended) << pc->crash_message();
    for (std::uint16_t a = results; a < at; a += 4) {
      seen[engine == EngineKind::interpreter].push_back(word(*pc, a) & c.defined);
      seen[engine == EngineKind::interpreter].push_back(word(*pc, a + 2));
    }
  }
  EXPECT_EQ(seen[0], seen[1]) << "flags and result, Unicorn against the interpreter";
}

INSTANTIATE_TEST_SUITE_P(Shifts, PcShift, testing::ValuesIn(shift_cases), case_name);

using PcRouting = PcHarness;

TEST_F(PcRouting, AbsentVectorsAndUnknownFunctionsLeaveRegistersAlone) {
  const CallResult r = call_once(0x60, 0x1234, 0x5678, 0x9ABC, 0xDEF0);
  EXPECT_EQ(r.ax, 0x1234);
  EXPECT_EQ(r.bx, 0x5678);
  EXPECT_EQ(r.cx, 0x9ABC);
  EXPECT_EQ(r.dx, 0xDEF0);
}

// INT 6 is the invalid opcode's vector, and an INT all the same: it goes
// through its vector (an IRET) and the program goes on.
TEST_F(PcRouting, AnIntOfAnExceptionsVectorGoesOn) {
  const CallResult r = call_once(0x06, 0x1234, 0x5678, 0x9ABC, 0xDEF0);
  EXPECT_EQ(r.ax, 0x1234);
  EXPECT_EQ(r.dx, 0xDEF0);
}

TEST_F(PcRouting, UnsupportedDosFunctionsFailWithCarry) {
  const CallResult r = call_once(0x21, 0x4800, 0x10);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 1);
}

TEST_F(PcRouting, ReportsTheCurrentDrive) {
  auto o = options();
  o.drive = 'D';
  Code code;
  call(code, 0x21, 0x1900).exit();
  auto pc = load(code, o);
  EXPECT_EQ(call_once(*pc).ax & 0xFF, 3);
}

TEST_F(PcRouting, MouseResetWithoutADriverLeavesAxAsItWas) {
  for (bool installed : {false, true}) {
    auto o = options();
    o.mouse = installed;
    Code code;
    call(code, 0x33, 0x0021).exit();
    auto pc = load(code, o);
    const CallResult r = call_once(*pc);
    EXPECT_EQ(r.ax, installed ? 0xFFFF : 0x0021) << installed;
    EXPECT_EQ(r.bx, installed ? 3 : 0) << installed;
  }
}

TEST_F(PcRouting, PrintsThroughTheBios) {
  Code code;
  call(code, 0x17, 0x0041).exit();
  auto pc = load(code);
  pc->printer().set_selected(true);
  EXPECT_EQ(call_once(*pc).ax, 0x9041);
  EXPECT_EQ(pc->printer().taken(), "A");
}

TEST_F(PcRouting, VideoCallsChangeTheScreen) {
  Code code;
  code.mov(R16::ax, 0x0200).mov(R16::bx, 0).mov(R16::dx, 0x0105).interrupt(0x10);
  call(code, 0x10, 0x0958, 0x001F, 3).exit();
  auto pc = load(code);
  call_once(*pc);
  const auto s = pc->video().screen();
  for (int c = 5; c < 8; ++c) {
    EXPECT_EQ(s[160 + 2 * c], 'X');
    EXPECT_EQ(s[161 + 2 * c], 0x1F);
  }
  EXPECT_EQ(s[160 + 16], 0x20);
}

TEST_F(PcRouting, FilesGoThroughDsDxAndTheCarryFlag) {
  constexpr std::uint16_t name = 0x5000, text = 0x5100;
  Code code;
  code.string(name, "c:notes.txt").data(text, "bonjour");
  call(code, 0x21, 0x3C00, 0, 0, name).store(R16::ax, results + 16);
  code.bytes({0x89, 0xC3});  // mov bx, ax
  code.mov(R16::ax, 0x4000)
      .mov(R16::cx, 7)
      .mov(R16::dx, text)
      .interrupt(0x21)
      .store(R16::ax, results + 18);
  code.mov(R16::ax, 0x3E00).interrupt(0x21);
  call(code, 0x21, 0x3D00, 0, 0, 0x7000).exit();  // an empty name
  auto pc = load(code);
  const CallResult r = call_once(*pc);
  EXPECT_EQ(word(*pc, results + 16), 5);
  EXPECT_EQ(word(*pc, results + 18), 7);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, dos_error::path_not_found);
  std::ifstream in(dir.path() / "notes.txt");
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "bonjour");
  EXPECT_EQ(pc->files().open_count(), 0u);
}

TEST_F(PcRouting, CodeReadFromAFileReplacesCodeAlreadyRun) {
  {
    std::ofstream out(dir.path() / "PART.BIN", std::ios::binary);
    out << "\xB8\x42\x00\xC3"sv;  // mov ax, 0x42; ret
  }
  constexpr std::uint16_t name = 0x5000, routine = 0x3000;
  Code code;
  code.string(name, "PART.BIN").data(routine, "\xB8\x11\x00\xC3"sv);  // mov ax, 0x11; ret
  code.call_near(routine).store(R16::ax, results);
  code.mov(R16::ax, 0x3D00).mov(R16::dx, name).interrupt(0x21).bytes({0x89, 0xC3});  // mov bx, ax
  code.mov(R16::ax, 0x3F00).mov(R16::cx, 4).mov(R16::dx, routine).interrupt(0x21);
  code.call_near(routine).store(R16::ax, results + 2).exit();
  auto pc = load(code);
  ASSERT_EQ(pc->run(100000), Stop::ended) << pc->crash_message();
  EXPECT_EQ(word(*pc, results), 0x11);
  EXPECT_EQ(word(*pc, results + 2), 0x42);
}

}  // namespace
}  // namespace mirald::test
