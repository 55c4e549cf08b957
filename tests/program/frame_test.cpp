// Start-up and the frame: the bars, the fields that start-up fills in, the
// screen buffer of each video mode, and the layout of the image itself.
#include <gtest/gtest.h>

#include <string>

#include "maker/program_image.h"
#include "program/core/image_layout.h"
#include "tests/program/copy_run.h"

namespace mirald::test {
namespace {

// The name field is 12 cells wide, the length of a full 8.3 name. A shorter name leaves NULs
// there, not blanks: 6 characters, 6 NULs and 68 blanks make up the 80 columns.
TEST(Frame, TopBarShowsTheTextNameWithNulCellsUpToCell11) {
  RunSetup setup;
  setup.copy.text_name = "AB.TXT";
  CopyRun run(numbered_lines(30), "", setup);
  std::string top = run.row(0);
  EXPECT_EQ(top.substr(0, 6), "AB.TXT");
  EXPECT_EQ(top.substr(6, 6), std::string(6, '\0'));
  EXPECT_EQ(top.substr(12), std::string(68, ' '));
  for (int c = 0; c < 80; ++c) EXPECT_EQ(run.attr(0, c), 0x4E);
}

TEST(Frame, TwelveCharacterNameFillsCells0To11) {
  RunSetup setup;
  setup.copy.text_name = "ABCDEFGH.TXT";
  CopyRun run(numbered_lines(30), "", setup);
  EXPECT_EQ(run.row(0).substr(0, 13), "ABCDEFGH.TXT ");
}

// The stored text has 20 characters (see the Image test below) but 19 are compared as text. The
// twentieth is itself a blank, so it falls among the 61.
TEST(Frame, BottomBarShows19CharactersThenBlanks) {
  CopyRun run(numbered_lines(30), "");
  EXPECT_EQ(run.row(24), " ESC=Sortie F1=Aide" + std::string(61, ' '));
  for (int c = 0; c < 80; ++c) EXPECT_EQ(run.attr(24, c), 0x4E);
}

TEST(StartUp, FillsTheDriveLettersAndHidesTheCursor) {
  RunSetup setup;
  setup.pc.drive = 'D';
  CopyRun run(numbered_lines(30), "", setup);
  EXPECT_EQ(run.byte(image::text_path), 'D');
  EXPECT_EQ(run.byte(image::program_path), 'D');
  EXPECT_EQ(run.byte(image::text_path + 1), ':');
  // Rows run from 0 to 24, so row 25 lies just below the visible screen.
  EXPECT_EQ(run.cursor(), (Cursor{25, 0}));
  EXPECT_FALSE(run.pc().video().cursor_visible());
}

TEST(StartUp, RemembersTheAttributeUnderTheCursor) {
  RunSetup setup;
  // 0x1E is none of the colour bytes stored in the image, so finding it in `exit_attr` shows that
  // it was read from the screen.
  setup.pc.screen_attr = 0x1E;
  CopyRun run(numbered_lines(30), "", setup);
  EXPECT_EQ(run.byte(image::exit_attr), 0x1E);
}

// The image stores 0xB000, so 0xB800 can only be there if start-up wrote it.
TEST(StartUp, ColourModeUsesTheBufferAtB800) {
  CopyRun run(numbered_lines(30), "");
  EXPECT_EQ(run.word(image::video_segment), 0xB800);
  EXPECT_EQ(run.pc().video().mode(), 3);
  EXPECT_EQ(trimmed(run.row(1)), "line 1");
}

TEST(StartUp, MonochromeModeKeepsTheStoredB000) {
  RunSetup setup;
  setup.pc.mono = true;
  CopyRun run(numbered_lines(30), "", setup);
  EXPECT_EQ(run.word(image::video_segment), 0xB000);
  EXPECT_EQ(run.pc().video().mode(), 7);
  EXPECT_EQ(trimmed(run.row(1)), "line 1");
  EXPECT_EQ(run.row(24).substr(0, 11), " ESC=Sortie");
}

// The image stores 1 in this byte; start-up has to clear it when no driver answers.
TEST(StartUp, WithoutAMouseDriverTheMouseIsNotUsed) {
  RunSetup setup;
  setup.pc.mouse = false;
  CopyRun run(numbered_lines(30), "", setup);
  EXPECT_EQ(run.byte(image::mouse_present), 0);
}

TEST(StartUp, WithAMouseDriverThePointerRestsInTheBand) {
  CopyRun run(numbered_lines(30), "");
  EXPECT_EQ(run.byte(image::mouse_present), 1);
  EXPECT_EQ(run.pc().mouse().x(), 8);
  // Start-up puts it at y 8; the first idle poll recentres it at y 16.
  EXPECT_EQ(run.pc().mouse().y(), 16);
  // Both 8 and 16 belong to the band, so the recentring itself must not count as motion and step a
  // line.
  EXPECT_EQ(run.top_line(), 1);
}

TEST(StartUp, ACopyThatStoresNoMouseNeverMovesThePointer) {
  RunSetup setup;
  setup.copy.mouse = false;
  // On a copy that uses the mouse, the click would page down and the motion would step a line.
  CopyRun run(numbered_lines(30), "click:right move:5", setup);
  EXPECT_EQ(run.top_line(), 1);
  // 16 is where an idle poll would put the pointer. The check needs a scripted motion that does
  // not itself end at 16.
  EXPECT_NE(run.pc().mouse().y(), 16);
}

TEST(Image, RegionsLieAtTheirFixedOffsets) {
  auto image = maker::program_image;
  ASSERT_GT(image.size(), std::size_t{image::code});
  EXPECT_EQ(image[0], 0xE9);
  const std::uint8_t colours[] = {0x0F, 0x4E, 0x00, 0x0F, 0x40, 0x0E, 0x6B, 0xCE, 0x00, 66};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(image[3 + i], colours[i]) << "offset " << 3 + i;
  EXPECT_EQ(std::string(image.begin() + image::bottom_bar_text,
                        image.begin() + image::bottom_bar_text + image::bottom_bar_text_size),
            " ESC=Sortie F1=Aide ");
  for (int i = 0; i < image::reserved_size; ++i) EXPECT_EQ(image[image::reserved + i], 0);
  EXPECT_EQ(image[image::help_window], 0xC9);  // the frame's top-left corner
  // The help window ends on the byte before the printer window: this is its bottom-right corner,
  // so the two regions must stay adjacent.
  EXPECT_EQ(image[image::printer_window - 1], 0xBC);
  EXPECT_EQ(image[image::ascii_keys], 0x0D);
  EXPECT_EQ(image[image::scan_keys], 0x48);
  EXPECT_EQ(image[image::scan_key_count], image::scan_key_entries);
  // The text is loaded right behind the image, so these two bytes put a line end before its first
  // line.
  EXPECT_EQ(image[image.size() - 2], 0x0D);
  EXPECT_EQ(image[image.size() - 1], 0x0A);
  EXPECT_EQ(image[image::video_segment] | image[image::video_segment + 1] << 8, 0xB000);
  EXPECT_EQ(image[image::mouse_present], 1);
}

TEST(Image, TableEntriesNameRoutinesInsideTheCode) {
  auto image = maker::program_image;
  // Table entries hold addresses in memory, not offsets in the image, hence `load_offset` on both
  // limits.
  const std::uint16_t code_start = image::code + image::load_offset;
  // The closing CR LF is not code, so the limit stops 2 bytes short of the image's end.
  const auto code_end = static_cast<std::uint16_t>(image.size() + image::load_offset - 2);
  constexpr int ascii = image::ascii_key_entries;
  // One index runs through both tables: `i == ascii` is entry 0 of the scan table.
  for (int i = 0; i < ascii + image::scan_key_entries; ++i) {
    std::uint16_t at =
        i < ascii ? image::ascii_handlers + 2 * i : image::scan_handlers + 2 * (i - ascii);
    std::uint16_t target = static_cast<std::uint16_t>(image[at] | image[at + 1] << 8);
    EXPECT_GE(target, code_start) << "entry " << i;
    EXPECT_LT(target, code_end) << "entry " << i;
  }
}

TEST(Image, HelpWindowSecondRowCarriesTheNameAndVersion) {
  auto image = maker::program_image;
  // A window row takes 43 bytes, so the second covers 43 to 85: border, 14 characters, 27 blanks,
  // border.
  std::string row(image.begin() + image::help_window + 43, image.begin() + image::help_window + 86);
  EXPECT_EQ(row, "\xBA MIRALD v 2.01" + std::string(27, ' ') + "\xBA");
}

}  // namespace
}  // namespace mirald::test
