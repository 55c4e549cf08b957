/*
 * Checks the wording of the report on services that a copy called and the emulated PC lacks, by
 * writing it to a string stream. A known function gets its name in brackets, an unknown one just
 * its number, and an empty record prints nothing.
 */
#include "cli/missing_services.h"

#include <gtest/gtest.h>

#include <sstream>

#include "machine/pc.h"

namespace mirald::test {

using namespace mirald::cli;

namespace {

std::string report(const std::vector<ServiceFunction>& missing) {
  std::ostringstream out;
  report_missing_services(out, "mirald shot", missing);
  return out.str();
}

TEST(MissingServicesReport, NamesEachFunctionByNumberAndName) {
  // Numbers take at least two hex digits, so 0x0A prints as 0Ah, while 0x1234 needs four.
  EXPECT_EQ(report({{0x21, 0x01}, {0x10, 0x00}, {0x33, 0x0A}, {0x21, 0xF3}, {0x33, 0x1234}}),
            "mirald shot: the copy called INT 21h function 01h (read a character with echo), "
            "which the emulated PC does not provide\n"
            "mirald shot: the copy called INT 10h function 00h (set the video mode), "
            "which the emulated PC does not provide\n"
            "mirald shot: the copy called INT 33h function 0Ah (set the text pointer), "
            "which the emulated PC does not provide\n"
            "mirald shot: the copy called INT 21h function F3h, "
            "which the emulated PC does not provide\n"
            "mirald shot: the copy called INT 33h function 1234h, "
            "which the emulated PC does not provide\n");
}

TEST(MissingServicesReport, SaysNothingWhenNoneIsMissing) { EXPECT_EQ(report({}), ""); }

TEST(MissingServicesReport, AFullRecordSaysThereMayBeMore) {
  std::vector<ServiceFunction> missing;
  for (std::size_t i = 0; i < max_missing_services; ++i)
    missing.push_back({0x21, static_cast<std::uint16_t>(0x80 + i)});
  // A record of exactly max_missing_services entries counts as full, since later calls may have
  // found no room; one entry fewer must drop the closing line.
  const std::string text = report(missing);
  EXPECT_NE(text.find("mirald shot: and perhaps other functions that the emulated PC does not "
                      "provide\n"),
            std::string::npos);
  missing.pop_back();
  EXPECT_EQ(report(missing).find("perhaps"), std::string::npos);
}

}  // namespace
}  // namespace mirald::test
