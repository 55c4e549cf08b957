// F3 on a real copy: the six colour bytes written into the program file in
// place, what the next start shows, and the cases where nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cli/shot.h"
#include "maker/copy_maker.h"
#include "program/core/image_layout.h"
#include "tests/program/copy_run.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {
namespace {

using test::PrintTo;

const std::string text = numbered_lines(40);

// Reads TEST.COM back from the run's directory as unsigned bytes, so that it compares directly
// with run.copy(), the image as it was made.
std::vector<std::uint8_t> program_file(const CopyRun& run) {
  const std::string bytes = run.file("TEST.COM");
  return {bytes.begin(), bytes.end()};
}

// Offsets at which two images of the same length differ.
std::vector<std::size_t> differences(const std::vector<std::uint8_t>& a,
                                     const std::vector<std::uint8_t>& b) {
  std::vector<std::size_t> at;
  // The walk stops at the end of the shorter image, so a difference in length goes unreported
  // here; the caller asserts equal sizes first.
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) at.push_back(i);
  return at;
}

TEST(SaveColours, RewritesOnlyTheSixColourBytesInPlace) {
  CopyRun run(text, "F5 F6 F7 F8 F8 F3");
  const auto saved = program_file(run);
  ASSERT_EQ(saved.size(), run.copy().size());
  // This loop would also pass if F3 had written nothing. The loop after it closes that gap by
  // comparing each saved colour byte with the one in the running program's memory.
  for (std::size_t at : differences(saved, run.copy())) {
    EXPECT_GE(at, 3u);
    EXPECT_LE(at, 8u);
  }
  for (std::uint16_t i = image::text_attr; i <= image::bar_fg; ++i)
    EXPECT_EQ(saved[i], run.byte(i)) << "offset " << i;
  // F3 must close the handle it opened; the same check ends the cases where nothing is written.
  EXPECT_EQ(run.pc().files().open_count(), 0u);
}

TEST(SaveColours, TheNextStartShowsTheSavedColours) {
  CopyRun run(text, "F5 F6 F6 F7 F8");
  const std::uint8_t text_attr = run.byte(image::text_attr);
  const std::uint8_t bar_attr = run.byte(image::bar_attr);
  // Guards for the rest of the test: 0x0F and 0x4E are the attributes a default copy starts with,
  // so if the keys led back to them, the second start would look right even without a save.
  ASSERT_NE(text_attr, 0x0F);
  ASSERT_NE(bar_attr, 0x4E);
  run.more("F3");

  const auto saved = program_file(run);
  PcOptions options;
  options.dir = run.dir();
  options.strict_services = true;
  // A second machine starts from the bytes on disk, not from the first machine's memory, so the
  // colours it shows can have come only through the file.
  Pc next(saved, options);
  ASSERT_EQ(cli::run_script(next, {}).outcome, cli::ShotResult::Outcome::waiting);
  const auto screen = next.video().screen();
  // A cell is two bytes, character then attribute, so the attribute of cell (r, c) is at (r * 80 +
  // c) * 2 + 1: 1 for the top left corner, 161 for the start of row 1, 3999 for the bottom right
  // corner.
  EXPECT_EQ(screen[1], bar_attr);                  // row 0
  EXPECT_EQ(screen[(1 * 80) * 2 + 1], text_attr);  // row 1
  EXPECT_EQ(screen[(24 * 80 + 79) * 2 + 1], bar_attr);
  // The colour numbers carry on from where they were saved.
  const auto memory = next.segment_memory();
  // Image offsets count from the start of the file, while segment memory also holds what lies
  // before the loaded image, hence load_offset.
  for (std::uint16_t i = image::text_attr; i <= image::bar_fg; ++i)
    EXPECT_EQ(memory[image::load_offset + i], run.byte(i)) << "offset " << i;
}

TEST(SaveColours, WithoutAColourCommandWritesTheStoredBytesBack) {
  CopyRun run(text, "");
  // Spoil offsets 3 to 10 on disk, within the settings block: F3 puts the
  // six bytes in memory at 3 to 8 and leaves their neighbours alone.
  const char spoilt[] = "\x11\x22\x33\x44\x55\x66\x77\x88";
  {
    // Opening with in and out together keeps the existing contents; out alone would empty the
    // file. The block closes the stream, so the spoilt bytes are on disk before F3 runs.
    std::fstream file(run.dir() / "TEST.COM", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(3);
    // The array has a ninth byte, the terminating zero, which must stay out of the file.
    file.write(spoilt, 8);
  }
  run.more("F3");
  auto expected = run.copy();
  expected[9] = 0x77;
  expected[10] = 0x88;
  EXPECT_EQ(program_file(run), expected);
}

// F5 steps the last byte from 0xFE to 0xFF without bringing it into range, and the bar attribute
// is made anew from the two bar numbers: 0x7F * 16 + 0xFF = 0x8EF, of which the low byte 0xEF is
// kept. The other four bytes are saved as they were set.
TEST(SaveColours, SavesTheColourBytesEvenWhenOutsideTheirRanges) {
  RunSetup setup;
  setup.copy.settings = maker::ColourBytes{0x01, 0x02, 0xF0, 0x80, 0x7F, 0xFE};
  CopyRun run(text, "F5 F3", setup);
  const auto saved = program_file(run);
  const std::vector<std::uint8_t> expected = {0x01, 0xEF, 0xF0, 0x80, 0x7F, 0xFF};
  EXPECT_EQ(std::vector<std::uint8_t>(saved.begin() + 3, saved.begin() + 9), expected);
}

// When the program file cannot be opened for writing, F3 writes nothing
// anywhere and shows nothing.
struct Unsaved {
  const char* name;
  // When false, the program runs from memory with no TEST.COM in its directory.
  bool file_present;
  bool read_only;
};

class SaveColoursFails : public testing::TestWithParam<Unsaved> {};

TEST_P(SaveColoursFails, WritesNothingAndShowsNothing) {
  const auto& c = GetParam();
  RunSetup setup;
  setup.write_program_file = c.file_present;
  // The colours are changed first, so memory no longer matches the file and a write that did
  // happen would show.
  CopyRun run(text, "F5 F7", setup);
  if (c.read_only) take_write_permission(run.dir() / "TEST.COM");
  // Comparing the names catches a TEST.COM newly created by F3, which matters most in the case
  // where the file is missing.
  const auto files_before = names_in(run.dir());
  const auto screen = run.pc().video().screen();
  run.more("F3");
  EXPECT_FALSE(run.ended());
  EXPECT_EQ(names_in(run.dir()), files_before);
  if (c.file_present) {
    EXPECT_EQ(program_file(run), run.copy());
  }
  EXPECT_EQ(run.pc().video().screen(), screen);
  EXPECT_EQ(run.cursor(), (Cursor{25, 0}));
  EXPECT_EQ(run.pc().files().open_count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Files, SaveColoursFails,
                         testing::Values(Unsaved{"missing", false, false},
                                         Unsaved{"read_only", true, true}),
                         case_name);

// A file of the program's name that is not this copy is left byte for
// byte as it was: F3 writes only into a file as long as the running image
// that holds its bytes up to the end of the text, the settings aside.
struct Stranger {
  const char* name;
  // Gets the image of the running copy and returns the bytes to put on disk as TEST.COM. Both the
  // suite of files to leave alone and the suite of files to update use it.
  std::function<std::vector<std::uint8_t>(const std::vector<std::uint8_t>& copy)> make;
};

std::vector<std::uint8_t> copy_of(const std::string& other_text) {
  const std::vector<std::uint8_t> bytes(other_text.begin(), other_text.end());
  return maker::make_copy(bytes, RunSetup::default_copy()).bytes;
}

// Without this overload gtest would describe a failing case by dumping the raw bytes of the
// struct.
void PrintTo(const Stranger& stranger, std::ostream* os) { *os << stranger.name; }

class SaveColoursStranger : public testing::TestWithParam<Stranger> {};

TEST_P(SaveColoursStranger, IsLeftAsItWas) {
  RunSetup setup;
  // The run starts without a file, and the stranger is put under the program's name only once the
  // program is in memory.
  setup.write_program_file = false;
  CopyRun run(text, "F5 F7", setup);
  const std::vector<std::uint8_t> stranger = GetParam().make(run.copy());
  {
    std::ofstream out(run.dir() / "TEST.COM", std::ios::binary);
    out.write(reinterpret_cast<const char*>(stranger.data()), std::streamsize(stranger.size()));
  }
  const auto screen = run.pc().video().screen();
  run.more("F3");
  EXPECT_EQ(program_file(run), stranger);
  EXPECT_EQ(names_in(run.dir()), (std::vector<std::string>{"TEST.COM"}));
  EXPECT_EQ(run.pc().video().screen(), screen);
  EXPECT_EQ(run.pc().files().open_count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SaveColoursStranger,
    testing::Values(Stranger{"unrelated_file_of_the_same_size",
                             [](const auto& copy) {
                               // The length matches, so the contents alone must give this file
                               // away.
                               return std::vector<std::uint8_t>(copy.size(), 'x');
                             }},
                    Stranger{"two_bytes",
                             [](const auto&) {
                               // Too short to reach even the first colour byte at offset 3.
                               return std::vector<std::uint8_t>{'a', 'b'};
                             }},
                    Stranger{"empty", [](const auto&) { return std::vector<std::uint8_t>{}; }},
                    Stranger{"this_copy_cut_short",
                             [](const auto& copy) {
                               // Every byte present agrees with the running copy; the length is
                               // the sole difference, as in the next case.
                               return std::vector<std::uint8_t>(copy.begin(), copy.end() - 1);
                             }},
                    Stranger{"this_copy_with_a_byte_more",
                             [](auto copy) {
                               copy.push_back('\n');
                               return copy;
                             }},
                    Stranger{"another_jump",
                             [](auto copy) {
                               // Offset 2 is the last byte before the settings. Flipping a bit,
                               // rather than storing a fixed value, makes sure that the byte
                               // really changes.
                               copy[2] ^= 0x01;
                               return copy;
                             }},
                    Stranger{"another_first_byte_after_the_settings",
                             [](auto copy) {
                               copy[image::bottom_bar_text] ^= 0x01;
                               return copy;
                             }},
                    Stranger{"another_last_text_byte",
                             [](auto copy) {
                               // The tail is exempt from the comparison, so this is the last byte
                               // that must match. The "another_tail" case below tests the other
                               // side of the same boundary.
                               copy[copy.size() - image::tail_size - 1] ^= 0x01;
                               return copy;
                             }},
                    Stranger{"another_code_byte",
                             [](auto copy) {
                               copy[image::code + 40] ^= 0x01;
                               return copy;
                             }},
                    Stranger{"another_copy_with_a_longer_text",
                             [](const auto&) { return copy_of(text + "one more line\r\n"); }},
                    Stranger{"another_copy_with_a_text_of_the_same_length",
                             [](const auto&) {
                               std::string other = text;
                               other[other.size() - 3] = 'X';
                               return copy_of(other);
                             }}),
    case_name);

// What may differ in the file of this copy: the settings block and the
// tail, which text preparation may have written over in memory.
class SaveColoursSameCopy : public testing::TestWithParam<Stranger> {};

TEST_P(SaveColoursSameCopy, GetsTheColours) {
  CopyRun run(text, "F5 F7");
  std::vector<std::uint8_t> file = GetParam().make(run.copy());
  {
    // Rewritten in place: still the file being run.
    std::ofstream out(run.dir() / "TEST.COM", std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
  }
  run.more("F3");
  // The expected result is the file as put on disk with six bytes replaced. Its other settings and
  // its tail must survive, so F3 may not write the whole image from memory.
  for (std::uint16_t i = image::text_attr; i <= image::bar_fg; ++i) file[i] = run.byte(i);
  EXPECT_EQ(program_file(run), file);
  EXPECT_EQ(run.pc().files().open_count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Files, SaveColoursSameCopy,
                         testing::Values(Stranger{"as_made", [](const auto& copy) { return copy; }},
                                         Stranger{"other_work_fields",
                                                  [](auto copy) {
                                                    copy[image::top] = 0x55;
                                                    copy[image::mouse_present] = 0;
                                                    // The last byte of the settings block, next to the
                                                    // first byte that must match, which the strangers
                                                    // above alter.
                                                    copy[image::bottom_bar_text - 1] ^= 0xFF;
                                                    return copy;
                                                  }},
                                         Stranger{"another_tail",
                                                  [](auto copy) {
                                                    for (std::size_t i =
                                                             copy.size() - image::tail_size;
                                                         i < copy.size(); ++i)
                                                      copy[i] = ' ';
                                                    return copy;
                                                  }}),
                         case_name);

TEST(SaveColours, ShowsNothingOnSuccessEither) {
  CopyRun run(text, "F8");
  // Taken after F8 has recoloured the text, so any change found later comes from F3.
  const auto screen = run.pc().video().screen();
  run.more("F3");
  EXPECT_EQ(run.pc().video().screen(), screen);
  // The screen's rows are 0 to 24, so a cursor on row 25 is out of sight.
  EXPECT_EQ(run.cursor(), (Cursor{25, 0}));
}

TEST(SaveColours, WritesTheFileNamedInTheProgramPathWhateverItsCase) {
  CopyRun run(text, "F6");
  // The program keeps running under the path it was started with, while the host file now has a
  // lower-case name. The final check on the names makes sure that F3 found this file and did not
  // create a second one in capitals.
  std::filesystem::rename(run.dir() / "TEST.COM", run.dir() / "test.com");
  run.more("F3");
  const std::string saved = run.file("test.com");
  ASSERT_EQ(saved.size(), run.copy().size());
  EXPECT_EQ(std::uint8_t(saved[image::bar_bg]), 0);
  // The default 0x4E has become 0x0E: the background in the high four bits is now 0, and the
  // foreground 14 is unchanged.
  EXPECT_EQ(std::uint8_t(saved[image::bar_attr]), 0x0E);
  EXPECT_EQ(names_in(run.dir()), (std::vector<std::string>{"test.com"}));
}

}  // namespace
}  // namespace mirald::test
