// DOS's system calls as a copy makes them, and the record of the functions
// that the PC does not provide.
#include <ctime>

#include "machine/dos/error.h"
#include "tests/machine/pc_harness.h"

namespace mirald::test {
namespace {

using DosSystemCalls = PcHarness;

std::tm local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

TEST_F(DosSystemCalls, TheDateIsTheHostsLocalDate) {
  const std::tm before = local_now();
  const CallResult r = call_once(0x21, 0x2A00);
  const std::tm after = local_now();
  EXPECT_FALSE(r.carry());
  // Around midnight the call may see either day.
  bool matched = false;
  for (const std::tm& day : {before, after}) {
    matched |= r.cx == day.tm_year + 1900 && r.dx >> 8 == day.tm_mon + 1 &&
               (r.dx & 0xFF) == day.tm_mday && (r.ax & 0xFF) == day.tm_wday;
  }
  EXPECT_TRUE(matched) << std::hex << r.ax << " " << r.cx << " " << r.dx;
}

TEST_F(DosSystemCalls, TheTimeIsTheHostsLocalTimeToTheSecond) {
  const auto seconds = [](const std::tm& t) { return t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec; };
  const std::tm before = local_now();
  const CallResult r = call_once(0x21, 0x2C00);
  const std::tm after = local_now();
  if (seconds(after) < seconds(before)) GTEST_SKIP() << "midnight passed";
  const int got = (r.cx >> 8) * 3600 + (r.cx & 0xFF) * 60 + (r.dx >> 8);
  EXPECT_GE(got, seconds(before));
  EXPECT_LE(got, seconds(after));
  EXPECT_EQ(r.dx & 0xFF, 0);
}

TEST_F(DosSystemCalls, TheVersionIsFive) {
  const CallResult r = call_once(0x21, 0x3000);
  EXPECT_EQ(r.ax, 0x0005);
  EXPECT_FALSE(r.carry());
}

struct BreakCase {
  const char* name;
  std::uint16_t ax, dx;  // the call
  std::uint16_t al, dl;  // what AL and DL hold after it
};

void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }

class DosBreakFlag : public PcHarness, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(DosBreakFlag, AnswersAsDosFive) {
  const BreakCase& c = GetParam();
  const CallResult r = call_once(0x21, c.ax, 0, 0, c.dx);
  EXPECT_EQ(r.ax & 0xFF, c.al);
  EXPECT_EQ(r.dx & 0xFF, c.dl);
}

INSTANTIATE_TEST_SUITE_P(
    Functions, DosBreakFlag,
    ::testing::Values(BreakCase{"GetIsOffAtFirst", 0x3300, 0x00FF, 0x00, 0},
                      BreakCase{"BootDriveIsTheCurrentOne", 0x3305, 0, 0x05, 3},
                      BreakCase{"UnknownSubfunction", 0x3307, 0x12, 0xFF, 0x12}),
    [](const auto& info) { return info.param.name; });

TEST_F(DosSystemCalls, TheBreakFlagReadsBackAsSet) {
  Code code;
  code.mov(R16::ax, 0x3301).mov(R16::dx, 1).interrupt(0x21);
  call(code, 0x21, 0x3300).store(R16::dx, results + 16);
  code.mov(R16::ax, 0x3301).mov(R16::dx, 0).interrupt(0x21);
  call(code, 0x21, 0x3300).exit();
  auto pc = load(code);
  const CallResult r = call_once(*pc);
  EXPECT_EQ(word(*pc, results + 16) & 0xFF, 1);
  EXPECT_EQ(r.dx & 0xFF, 0);
}

TEST_F(DosSystemCalls, TheTrueVersionIsFiveInLowMemory) {
  const CallResult r = call_once(0x21, 0x3306);
  EXPECT_EQ(r.bx, 0x0005);
  EXPECT_EQ(r.dx, 0);
}

TEST_F(DosSystemCalls, AnInterruptVectorComesBackInEsBx) {
  Code code;
  // The program sets vector 60h itself, as it may, through ES = 0.
  code.bytes({0x31, 0xC0, 0x8E, 0xC0})                     // xor ax, ax; mov es, ax
      .bytes({0x26, 0xC7, 0x06, 0x80, 0x01, 0x34, 0x12})   // mov word es:[0180h], 1234h
      .bytes({0x26, 0xC7, 0x06, 0x82, 0x01, 0x78, 0x56});  // mov word es:[0182h], 5678h
  call(code, 0x21, 0x3560).store_segment(0, results + 16);
  call(code, 0x21, 0x3521, 0, 0, 0).store_segment(0, results + 18).exit();
  auto pc = load(code);
  const CallResult r = call_once(*pc);
  EXPECT_EQ(word(*pc, results + 16), 0x5678);
  EXPECT_EQ(r.bx, 0xFF53);  // every other vector: an IRET in the BIOS
  EXPECT_EQ(word(*pc, results + 18), 0xF000);
  EXPECT_FALSE(r.carry());
}

TEST_F(DosSystemCalls, TheCurrentDirectoryIsTheRoot) {
  constexpr std::uint16_t buffer = 0x6000;
  for (std::uint16_t drive : {0, 3, 1, 27}) {
    Code code;
    code.data(buffer, "XXXX").mov(R16::si, buffer);
    call(code, 0x21, 0x4700, 0, 0, drive).exit();
    auto pc = load(code);
    const CallResult r = call_once(*pc);
    const bool known = drive == 0 || drive == 3;  // the default drive, C:
    EXPECT_EQ(r.carry(), !known) << drive;
    EXPECT_EQ(pc->segment_memory()[buffer], known ? 0 : 'X') << drive;
    if (!known) {
      EXPECT_EQ(r.ax, dos_error::invalid_drive) << drive;
    }
  }
}

using MissingServices = PcHarness;

TEST_F(MissingServices, EachIsRecordedOnceInTheOrderOfItsFirstCall) {
  Code code;
  for (auto [intno, ax] : std::initializer_list<std::pair<std::uint8_t, std::uint16_t>>{
           {0x21, 0x0100},  // read a character with echo
           {0x21, 0x2A00},  // get the date: provided
           {0x10, 0x0003},  // set the video mode
           {0x21, 0x0141},  // the same function with another AL
           {0x16, 0x1200},  // shift flags of the enhanced keyboard
           {0x60, 0x1234},  // no handler behind the vector: not a service
           {0x33, 0x000A},  // set the text pointer
           {0x33, 0x0001},  // show the pointer: provided
           {0x17, 0x0300},  // no such printer function
           {0x21, 0x4E00},  // find the first matching file
       })
    call(code, intno, ax);
  code.exit();
  auto pc = load(code);
  const CallResult r = call_once(*pc);
  EXPECT_TRUE(r.carry()) << "DOS still answers that it has no such function";
  EXPECT_EQ(r.ax, dos_error::invalid_function);
  EXPECT_EQ(
      pc->missing_services(),
      (std::vector<ServiceFunction>{
          {0x21, 0x01}, {0x10, 0x00}, {0x16, 0x12}, {0x33, 0x0A}, {0x17, 0x03}, {0x21, 0x4E}}));
}

TEST_F(MissingServices, WithoutAMouseDriverItsCallsAreNotMissingFunctions) {
  auto o = options();
  o.mouse = false;
  Code code;
  call(code, 0x33, 0x000A).exit();
  auto pc = load(code, o);
  call_once(*pc);
  EXPECT_TRUE(pc->missing_services().empty());
}

TEST_F(MissingServices, TheRecordIsBounded) {
  Code code;
  for (std::uint16_t ah = 0x80; ah < 0x80 + 2 * max_missing_services; ++ah)
    code.mov(R16::ax, static_cast<std::uint16_t>(ah << 8)).interrupt(0x21);
  code.exit();
  auto pc = load(code);
  call_once(*pc);
  ASSERT_EQ(pc->missing_services().size(), max_missing_services);
  EXPECT_EQ(pc->missing_services().back(),
            (ServiceFunction{0x21, static_cast<std::uint16_t>(0x80 + max_missing_services - 1)}));
}

}  // namespace
}  // namespace mirald::test
