/*
 * Drives the printer through INT 17h as a program would, checking the status each call returns and
 * the bytes the printer kept. Every test builds its own PC, so nothing carries over. Settings and
 * ordered refusals go straight to the Printer, while bytes and status queries pass through the
 * interrupt table.
 */
#include "machine/printer.h"

#include <gtest/gtest.h>

#include "tests/machine/service_calls.h"

namespace mirald::test {
namespace {

struct PrinterPc {
  ServiceCalls calls;
  Printer& printer = calls.services.printer;
};

// AH after one INT 17h call.
std::uint8_t call(PrinterPc& pc, std::uint8_t function, std::uint8_t al = 0, std::uint16_t dx = 0) {
  const Regs regs =
      pc.calls.call(0x17, Regs{.ax = static_cast<std::uint16_t>(function << 8 | al), .dx = dx});
  // AL must survive the call: 'A' goes in as AX 0041h, and 41h must still be the low byte when AH
  // brings the status.
  EXPECT_EQ(regs.ax & 0xFF, al);
  return static_cast<std::uint8_t>(regs.ax >> 8);
}

std::uint8_t send(PrinterPc& pc, char c) { return call(pc, 0x00, static_cast<std::uint8_t>(c)); }

// Out of paper (20h), I/O error (08h) and time out (01h). The status of a taken byte, 90h, has
// none of them.
constexpr std::uint8_t refused_mask = 0x29;

TEST(Printer, NotSelectedByDefaultAndTakesNothing) {
  PrinterPc pc;
  Printer& printer = pc.printer;
  EXPECT_EQ(call(pc, 0x02) & Printer::selected, 0);
  EXPECT_NE(send(pc, 'A') & refused_mask, 0);
  EXPECT_TRUE(printer.refusing());
  EXPECT_EQ(printer.taken(), "");
}

TEST(Printer, SelectedTakesEveryByte) {
  PrinterPc pc;
  Printer& printer = pc.printer;
  printer.set_selected(true);
  EXPECT_EQ(call(pc, 0x02), 0x90);
  EXPECT_EQ(call(pc, 0x01), 0x90);
  EXPECT_EQ(send(pc, 'H'), 0x90);
  EXPECT_EQ(send(pc, '\x0C'), 0x90);
  EXPECT_FALSE(printer.refusing());
  EXPECT_EQ(printer.taken(), "H\x0C");
}

class PrinterRefusals : public ::testing::TestWithParam<std::uint8_t> {};

TEST_P(PrinterRefusals, RefuseTheNextBytesSentThenTakeThemAgain) {
  PrinterPc pc;
  Printer& printer = pc.printer;
  printer.set_selected(true);
  printer.refuse_next(2, GetParam());
  // A status query does not use up an ordered refusal: both are still there for the two sends that
  // follow.
  EXPECT_EQ(call(pc, 0x02) & Printer::selected, Printer::selected);
  EXPECT_EQ(send(pc, 'A'), Printer::selected | GetParam());
  EXPECT_TRUE(printer.refusing());
  EXPECT_EQ(send(pc, 'A'), Printer::selected | GetParam());
  EXPECT_EQ(send(pc, 'A'), 0x90);
  EXPECT_FALSE(printer.refusing());
  EXPECT_EQ(send(pc, 'B'), 0x90);
  // Refused bytes are not kept, so three sends of 'A' leave one.
  EXPECT_EQ(printer.taken(), "AB");
}

INSTANTIATE_TEST_SUITE_P(Statuses, PrinterRefusals,
                         ::testing::Values(Printer::time_out, Printer::io_error,
                                           Printer::out_of_paper));

TEST(Printer, OutOfPaperRefusesUntilCleared) {
  PrinterPc pc;
  Printer& printer = pc.printer;
  printer.set_selected(true);
  printer.set_out_of_paper(true);
  // Selected (10h) plus out of paper (20h); the 80h of a ready printer's 90h is gone.
  EXPECT_EQ(call(pc, 0x02), 0x30);
  for (int i = 0; i < 3; ++i) EXPECT_NE(send(pc, 'X') & refused_mask, 0);
  EXPECT_EQ(printer.taken(), "");
  printer.set_out_of_paper(false);
  EXPECT_EQ(send(pc, 'X'), 0x90);
  EXPECT_EQ(printer.taken(), "X");
}

TEST(Printer, OtherPortsHaveNoPrinter) {
  PrinterPc pc;
  Printer& printer = pc.printer;
  printer.set_selected(true);
  for (std::uint16_t port : {1, 2, 0xFFFF}) {
    EXPECT_EQ(call(pc, 0x02, 0, port) & Printer::selected, 0);
    EXPECT_NE(call(pc, 0x00, 'Z', port) & refused_mask, 0);
  }
  EXPECT_EQ(printer.taken(), "");
}

TEST(Printer, TakeNewGivesWhatCameSinceTheLastCall) {
  PrinterPc pc;
  Printer& printer = pc.printer;
  printer.set_selected(true);
  send(pc, 'a');
  send(pc, 'b');
  EXPECT_EQ(printer.take_new(), "ab");
  EXPECT_EQ(printer.take_new(), "");
  send(pc, 'c');
  EXPECT_EQ(printer.take_new(), "c");
  // take_new moves only its own mark; the full record stays.
  EXPECT_EQ(printer.taken(), "abc");
}

TEST(Printer, UnknownFunctionsLeaveAxAlone) {
  ServiceCalls calls;
  EXPECT_EQ(calls.call(0x17, Regs{.ax = 0x0341}).ax, 0x0341);
}

}  // namespace
}  // namespace mirald::test
