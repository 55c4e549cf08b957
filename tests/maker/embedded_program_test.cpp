// The program that the build embeds, as every copy made now carries it.
#include <gtest/gtest.h>

#include <string>

#include "maker/copy_maker.h"
#include "maker/copy_reader.h"
#include "maker/program_image.h"
#include "program/core/image_layout.h"
#include "stand_in_program.h"

namespace mirald::test {

using namespace mirald::maker;

namespace {

TEST(EmbeddedProgram, CarriesTheStoredSettings) {
  const auto p = program_image;
  ASSERT_GT(p.size(), image::code + 2u);
  EXPECT_EQ(p[image::jump], 0xE9);
  const std::vector<std::uint8_t> colours(p.begin() + 3, p.begin() + 13);
  EXPECT_EQ(colours, (std::vector<std::uint8_t>{0x0F, 0x4E, 0, 15, 0x40, 14, 0x6B, 0xCE, 0, 66}));
  using namespace std::string_literals;
  EXPECT_EQ(std::string(p.begin() + image::text_path, p.begin() + image::text_path + 17),
            " :QUILO.EXE\0\0\0\0\0\0"s);
  EXPECT_EQ(std::string(p.begin() + image::program_path, p.begin() + image::program_path + 17),
            " :QUILO.COM\0\0\0\0\0\0"s);
  EXPECT_EQ(p[image::video_segment] | p[image::video_segment + 1] << 8, 0xB000);
  EXPECT_EQ(p[image::mouse_present], 1);
  EXPECT_EQ(p[image::scan_key_count], image::scan_key_entries);
  EXPECT_EQ(p[p.size() - 2], '\r');
  EXPECT_EQ(p[p.size() - 1], '\n');
}

class RoundTrip : public testing::TestWithParam<bool> {
 protected:
  std::vector<std::uint8_t> program() const {
    if (GetParam()) return {program_image.begin(), program_image.end()};
    return test::stand_in_program();
  }
};

// Every option survives a make and a read, on the embedded program and on
// a stand-in of another size.
TEST_P(RoundTrip, ReadsBackEveryOption) {
  const auto image = program();
  CopyOptions o;
  o.program_name = "lisez.com";
  o.text_name = "lisez.moi";
  o.text_colours = ColourPair{11, 9};
  o.bar_colours = ColourPair{0, 3};
  o.mouse = false;
  o.page_length = 72;
  const std::string text = "Ligne un\nLigne deux\r\nfin sans retour";
  const Copy copy = make_copy(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), o, image);
  const CopyDescription d = read_copy(copy.bytes, image);
  ASSERT_TRUE(d.sound()) << d.faults.front();
  EXPECT_TRUE(d.same_program);
  EXPECT_EQ(d.text_start, image.size());
  // One CR for the bare LF, a CR LF for the last line.
  EXPECT_EQ(d.text_length, text.size() + 3);
  EXPECT_EQ(d.text_path.name, "LISEZ.MOI");
  EXPECT_EQ(d.program_path.name, "LISEZ.COM");
  EXPECT_EQ(d.text_attr, 0x9B);
  EXPECT_EQ(d.bar_attr, 0x30);
  EXPECT_EQ(d.text_bg, 9);
  EXPECT_EQ(d.text_fg, 11);
  EXPECT_EQ(d.bar_bg, 3);
  EXPECT_EQ(d.bar_fg, 0);
  EXPECT_EQ(d.mouse_present, 0);
  EXPECT_EQ(d.page_length, 72);
  EXPECT_EQ(d.window_attr, image[image::window_attr]);
  // The copy read against the other program is found by searching.
  const CopyDescription searched =
      read_copy(copy.bytes, GetParam() ? test::stand_in_program() : program_image);
  EXPECT_FALSE(searched.same_program);
  EXPECT_EQ(searched.text_start, image.size());
  EXPECT_TRUE(searched.sound());
}

INSTANTIATE_TEST_SUITE_P(Programs, RoundTrip, testing::Bool(),
                         [](const auto& info) { return info.param ? "Embedded" : "StandIn"; });

}  // namespace
}  // namespace mirald::test
