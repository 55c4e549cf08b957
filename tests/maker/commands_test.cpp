/*
 * Runs the make, info and text commands as a user would, with argument lists, and checks their
 * exit status, both output streams and the files left behind. Most tests write a text into a fresh
 * directory, make a copy from it, then read that copy back through read_copy, info or text.
 * Success is status 0, with any notes and warnings on the error stream; a refusal is status 2 with
 * a message there. Many messages are compared whole, so a change of wording in the commands has to
 * be made here too.
 */
#include "cli/commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "maker/copy_maker.h"
#include "maker/copy_reader.h"
#include "maker/program_image.h"
#include "tests/support/case_name.h"
#include "tests/support/command_outcome.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {

using namespace mirald::cli;

namespace {

using test::PrintTo;

// Googletest builds a new fixture for each test, so each starts with its own empty directory. The
// three runners differ only in the command they capture.
class Commands : public testing::Test {
 protected:
  Outcome make(std::vector<std::string> args) {
    return run_captured(make_command, std::move(args));
  }
  Outcome info(std::vector<std::string> args) {
    return run_captured(info_command, std::move(args));
  }
  Outcome run_text(std::vector<std::string> args) {
    return run_captured(text_command, std::move(args));
  }
  // The commands take strings, and their messages repeat the path as given, so expected messages
  // are built with this too.
  std::string path(const std::string& name) const { return (dir / name).string(); }

  TempDir dir;
};

TEST_F(Commands, MakeWritesACopyThatInfoCallsSound) {
  write_file(dir / "guide.txt", "Bonjour\nÉté à bientôt\n");
  const Outcome made = make({path("guide.txt"), "-o", path("guide.com")});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, "");
  const auto bytes = file_bytes(dir / "guide.com");
  const maker::CopyDescription d = maker::read_copy(bytes);
  EXPECT_TRUE(d.sound());
  EXPECT_EQ(d.program_path.name, "GUIDE.COM");
  EXPECT_EQ(d.text_path.name, "GUIDE.TXT");
  // The text follows the program image directly, with nothing between them.
  EXPECT_EQ(d.text_start, program_image.size());
  // Counted in stored bytes: each accented letter is one byte in code page 437 and each LF becomes
  // CR LF, so the lines take 7 + 2 and 13 + 2 bytes.
  EXPECT_EQ(d.text_length, 24);

  const Outcome shown = info({path("guide.com"), "--fields"});
  EXPECT_EQ(shown.status, 0) << shown.err;
  // Each expected piece is searched for on its own, so this does not fix the order of the fields.
  // A path field is 17 bytes: the blank and colon, nine characters of GUIDE.TXT and six NULs.
  for (const char* expected :
       {"text_attr: 0x0F (15)\n", "bar_attr: 0x4E (78)\n", "bar_bg: 0x40 (64)\n",
        "page_length: 0x42 (66)\n", "text_path: \" :GUIDE.TXT\" + 6 NUL\n",
        "program_path: \" :GUIDE.COM\" + 6 NUL\n", "text_length: 0x0018 (24)\n",
        "video_segment: 0xB000 (45056)\n", "mouse_present: 0x01 (1)\n", "text_name: GUIDE.TXT\n",
        "program_name: GUIDE.COM\n", "  0x05F9 scan_key_count\n", "  0x0620 code, to ",
        "sound: yes\n"})
    EXPECT_NE(shown.out.find(expected), std::string::npos) << expected << "\n" << shown.out;
  const std::size_t start = program_image.size();
  char line[64];
  // Built from the image's size, so that a change of the program does not break the test. DOS
  // loads a .COM file at offset 100h, hence the memory address 100h above the file offset.
  std::snprintf(line, sizeof line, "text_start: 0x%04zX (memory 0x%04zX)\n", start, start + 0x100);
  EXPECT_NE(shown.out.find(line), std::string::npos) << shown.out;
}

// Without --fields, a summary for people, and nothing of the field dump.
TEST_F(Commands, InfoStartsWithASummary) {
  write_file(dir / "guide.txt", "Bonjour\nÉté à bientôt\n");
  // Options that differ from the defaults, so the summary has to come from the copy's own settings
  // and not from fixed words.
  ASSERT_EQ(make({path("guide.txt"), "-o", path("guide.com"), "--page-length", "0", "--no-mouse",
                  "--bar-colours", "white,blue"})
                .status,
            0);
  const Outcome shown = info({path("guide.com")});
  EXPECT_EQ(shown.status, 0) << shown.err;
  // The whole output is compared, so a line of the field dump slipping in would fail here.
  EXPECT_EQ(shown.out, "GUIDE.COM: a copy of GUIDE.TXT, " +
                           std::to_string(file_bytes(dir / "guide.com").size()) +
                           " bytes\n"
                           "  text: 24 bytes in 2 lines\n"
                           "  colours: text white on black, bars white on blue\n"
                           "  mouse: not used\n"
                           "  pages: no page breaks\n"
                           "  sound: yes\n");
  const Outcome all = info({path("guide.com"), "--fields"});
  // The field dump is added after the same summary and a blank line; it does not replace it.
  EXPECT_TRUE(all.out.starts_with(shown.out + "\nsize: ")) << all.out;
}

// Gives one value after "=" and the others as separate arguments, so both ways of writing an
// option are covered.
TEST_F(Commands, MakeFillsTheSettingsFromItsOptions) {
  write_file(dir / "t.txt", "x");
  const Outcome made =
      make({path("t.txt"), "-o", path("doc.com"), "--text-name", "lisez.moi", "--text-colours",
            "yellow,blue", "--bar-colours=15,7", "--no-mouse", "--page-length", "0"});
  ASSERT_EQ(made.status, 0) << made.err;
  const maker::CopyDescription d = maker::read_copy(file_bytes(dir / "doc.com"));
  // The given name is put in capitals, while the program's name comes from the output file.
  EXPECT_EQ(d.text_path.name, "LISEZ.MOI");
  EXPECT_EQ(d.program_path.name, "DOC.COM");
  // An attribute is the background times 16 plus the foreground: yellow on blue is 1 * 16 + 14 =
  // 1Eh, and the bars' 15 on 7 give 7Fh. The two colours are also stored apart, so the four fields
  // below must agree with the attributes.
  EXPECT_EQ(d.text_attr, 0x1E);
  EXPECT_EQ(d.bar_attr, 0x7F);
  EXPECT_EQ(d.text_bg, 1);
  EXPECT_EQ(d.text_fg, 14);
  EXPECT_EQ(d.bar_bg, 7);
  EXPECT_EQ(d.bar_fg, 15);
  EXPECT_EQ(d.mouse_present, 0);
  EXPECT_EQ(d.page_length, 0);
}

TEST_F(Commands, MakeTakesTheSixColourBytesAsTheyAre) {
  write_file(dir / "t.txt", "x");
  ASSERT_EQ(make({path("t.txt"), "-o", path("A.COM"), "--settings", "1e4f010e0407"}).status, 0);
  const auto bytes = file_bytes(dir / "A.COM");
  // The six bytes sit at offsets 3 to 8 of the copy, in the order given. They are compared in the
  // file itself, not through read_copy, which fixes the layout.
  EXPECT_EQ(std::vector(bytes.begin() + 3, bytes.begin() + 9),
            (std::vector<std::uint8_t>{0x1E, 0x4F, 0x01, 0x0E, 0x04, 0x07}));
}

TEST_F(Commands, MakeTakesCp437AsItIs) {
  write_file(dir / "t.txt", "\x82t\x82\n");
  ASSERT_EQ(make({path("t.txt"), "-o", path("A.COM"), "--cp437"}).status, 0);
  const auto bytes = file_bytes(dir / "A.COM");
  // Byte 82h is not valid UTF-8 here, so it can only pass if no decoding is done. The line end is
  // still changed: four bytes in, five stored.
  EXPECT_EQ(std::string(bytes.begin() + static_cast<long>(program_image.size()),
                        bytes.begin() + static_cast<long>(program_image.size()) + 5),
            "\x82t\x82\r\n");
}

// A warning does not stop the work: the status stays 0 and the copy is written.
TEST_F(Commands, MakeWarnsOfATextNameThatDosWouldRun) {
  write_file(dir / "t.txt", "x");
  const Outcome made = make({path("t.txt"), "-o", path("A.COM"), "--text-name", "run.bat"});
  EXPECT_EQ(made.status, 0);
  EXPECT_NE(made.err.find("mirald make: warning: "), std::string::npos) << made.err;
  EXPECT_NE(made.err.find("RUN.BAT"), std::string::npos) << made.err;
  EXPECT_TRUE(std::filesystem::exists(dir / "A.COM"));
}

// One text and its extra options that make must refuse, with the start of the message expected.
struct Refusal {
  const char* name;
  std::string text;
  std::vector<std::string> options;
  std::string message;  // "TEXT" stands for the text's path
};

class MakeRefusal : public Commands, public testing::WithParamInterface<Refusal> {};

TEST_P(MakeRefusal, SaysWhereAndWritesNothing) {
  const Refusal& r = GetParam();
  write_file(dir / "t.txt", r.text);
  std::vector<std::string> args = {path("t.txt"), "-o", path("OUT.COM")};
  // The extra options come after a complete command line, so each case fails by its own text or
  // option and not for a missing argument.
  args.insert(args.end(), r.options.begin(), r.options.end());
  const Outcome made = make(args);
  EXPECT_EQ(made.status, 2);
  std::string expected = r.message;
  // The path can occur more than once in a message, as in those that list characters by position,
  // so each occurrence is replaced.
  for (auto at = expected.find("TEXT"); at != std::string::npos; at = expected.find("TEXT", at))
    expected.replace(at, 4, path("t.txt"));
  // rfind with position 0 tests for a beginning only, so a case may leave out the rest of a long
  // message.
  EXPECT_EQ(made.err.rfind(expected, 0), 0u) << made.err;
  // No output may remain, whether a whole copy or a partial one.
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"t.txt"});
}

INSTANTIATE_TEST_SUITE_P(
    Texts, MakeRefusal,
    testing::Values(
        Refusal{"InvalidUtf8", "ok\nab\xC3(", {}, "mirald make: TEXT:2:3: invalid UTF-8"},
        Refusal{"NoCp437Form",
                "\xE2\x82\xAC",
                {},
                "mirald make: TEXT: 1 character cannot go into a copy, and nothing was written:\n"
                "  TEXT:1:1: U+20AC '\xE2\x82\xAC'"},
        Refusal{"Nul",
                std::string("a\r\n\r\nbc\0", 8),
                {},
                "mirald make: TEXT: 1 character cannot go into a copy, and nothing was written:\n"
                "  TEXT:3:3: U+0000"},
        Refusal{"Bel",
                "\a",
                {"--cp437"},
                "mirald make: TEXT: 1 character cannot go into a copy, and nothing was written:\n"
                "  TEXT:1:1: U+0007"},
        Refusal{"TooLong", std::string(70000, 'a'), {}, "mirald make: TEXT:1:"},
        Refusal{"BadTextName", "x", {"--text-name", "a:b.txt"}, "mirald make: text name 'a:b.txt'"},
        Refusal{"DeviceTextName", "x", {"--text-name", "PRN"}, "mirald make: text name 'PRN'"},
        Refusal{"ControlInTextName",
                "x",
                {"--text-name", "a\x1b]0;x\x07.txt"},
                "mirald make: text name 'aU+001B]0;xU+0007.txt'"},
        Refusal{
            "ControlInColour", "x", {"--text-colours", "\x1b[5m,0"}, "mirald make: 'U+001B[5m'"},
        Refusal{"BidiInOption",
                "x",
                {"--\xe2\x80\xae"
                 "eman"},
                "mirald make: unknown option '--U+202Eeman'"},
        Refusal{"Conflict",
                "x",
                {"--settings", "0F4E000F400E", "--bar-colours", "1,2"},
                "mirald make: --settings"},
        Refusal{"BarBackground", "x", {"--bar-colours", "1,8"}, "mirald make: background 8"},
        Refusal{"BadColour", "x", {"--text-colours", "pink,0"}, "mirald make: 'pink'"},
        Refusal{"ColourSpeltGrey",
                "x",
                {"--text-colours", "grey,0"},
                "mirald make: 'grey' is neither a colour number (0 to 15) nor a colour name "
                "(black, blue, green, cyan, red, magenta, brown, lightgray, darkgray, lightblue, "
                "lightgreen, lightcyan, lightred, lightmagenta, yellow, white)\n"},
        Refusal{"ColourInTwoWords",
                "x",
                {"--bar-colours", "white,light gray"},
                "mirald make: 'light gray' is neither a colour number (0 to 15) nor a colour name "
                "(black, blue,"},
        Refusal{"BadSettings", "x", {"--settings", "0F4E"}, "mirald make: settings '0F4E'"},
        Refusal{"PageLength", "x", {"--page-length", "256"}, "mirald make: page length '256'"},
        Refusal{"NegativePageLength", "x", {"--page-length", "-1"}, "mirald make: page length"},
        Refusal{"MissingValue",
                "x",
                {"--text-name"},
                "mirald make: option '--text-name' needs a value"},
        Refusal{"UnknownOption", "x", {"--colour"}, "mirald make: unknown option '--colour'"},
        Refusal{"FlagWithValue",
                "x",
                {"--no-mouse=1"},
                "mirald make: option '--no-mouse' takes no value"},
        Refusal{"TwoTexts", "x", {"other.txt"}, "mirald make: more than one text"},
        Refusal{"FromAndCp437",
                "x",
                {"--from", "latin1", "--cp437"},
                "mirald make: --cp437 and --from"},
        Refusal{"UnknownEncoding",
                "x",
                {"--from", "klingon"},
                "mirald make: iconv knows no encoding named 'klingon'"},
        Refusal{"SubstituteNotInCodePage437",
                "x",
                {"--substitute=\xE2\x82\xAC"},
                "mirald make: --substitute takes one character that code page 437 has and the "
                "screen shows, not '\xE2\x82\xAC'\n"},
        Refusal{"SubstituteTwoCharacters",
                "x",
                {"--substitute=ab"},
                "mirald make: --substitute takes one character"},
        Refusal{"SubstituteAControl", "x", {"--substitute=\t"}, "mirald make: --substitute takes"},
        Refusal{"SubstituteAControlPicture",
                "x",
                {"--substitute=\xE2\x90\x81"},
                "mirald make: --substitute takes"},
        Refusal{"TabStopsZero", "x", {"--expand-tabs=0"}, "mirald make: tab stops '0'"},
        Refusal{"TabStopsWord", "x", {"--expand-tabs=wide"}, "mirald make: tab stops 'wide'"},
        Refusal{"TextNameIsTheCopys",
                "x",
                {"--text-name", "out.com"},
                "mirald make: the text name OUT.COM is the copy's own name"},
        Refusal{"Utf16LittleEndian",
                std::string("\xFF\xFEh\0i\0\n\0", 8),
                {},
                "mirald make: TEXT:1:1: invalid UTF-8: byte 0xFF cannot begin a character; the "
                "text is UTF-16 (it begins with a byte order mark): try --from UTF-16\n"},
        Refusal{"Utf16BigEndian",
                std::string("\xFE\xFF\0h\0i", 6),
                {},
                "mirald make: TEXT:1:1: invalid UTF-8: byte 0xFE cannot begin a character; the "
                "text is UTF-16 (it begins with a byte order mark): try --from UTF-16\n"},
        Refusal{"Utf32",
                std::string("\xFF\xFE\0\0h\0\0\0", 8),
                {},
                "mirald make: TEXT:1:1: invalid UTF-8: byte 0xFF cannot begin a character; the "
                "text is UTF-32 (it begins with a byte order mark): try --from UTF-32\n"},
        Refusal{"Latin1",
                "caf\xE9\n",
                {},
                "mirald make: TEXT:1:4: invalid UTF-8: the character that begins with 0xE9 is cut "
                "short; the text looks like Latin-1: try --from latin1"}),
    case_name);

TEST_F(Commands, MakeRefusesAProgramNameThatIsNotADosName) {
  write_file(dir / "t.txt", "x");
  // A DOS name has at most eight characters before the dot, and this one has thirteen.
  const Outcome made = make({path("t.txt"), "-o", path("much_too_long.com")});
  EXPECT_EQ(made.status, 2);
  EXPECT_EQ(made.err.rfind("mirald make: program name 'much_too_long.com'", 0), 0u) << made.err;
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"t.txt"});
}

// Cuts the text out of a copy by the start and length that read_copy reports. The start is
// optional and is read without a check, so call this only for files in which read_copy finds it.
std::string text_of(const std::vector<std::uint8_t>& copy) {
  const maker::CopyDescription d = maker::read_copy(copy);
  return {copy.begin() + static_cast<long>(*d.text_start),
          copy.begin() + static_cast<long>(*d.text_start + d.text_length)};
}

TEST_F(Commands, MakeRefusesToWriteTheCopyOverItsText) {
  const std::string text = "Mon texte\n";
  write_file(dir / "notes.txt", text);
  // The link's target is relative to the link's own directory, so it reaches the text from
  // wherever the test runs.
  std::filesystem::create_symlink("notes.txt", dir / "LIEN.COM");
  std::filesystem::create_hard_link(dir / "notes.txt", dir / "DUR.COM");
  // The same file reached by its own name, a symbolic link and a hard link. The hard link is a
  // different path that resolves to itself, so comparing resolved paths would not be enough.
  for (const char* output : {"notes.txt", "LIEN.COM", "DUR.COM"}) {
    const Outcome made = make({path("notes.txt"), "-o", path(output)});
    EXPECT_EQ(made.status, 2) << output;
    EXPECT_EQ(made.err, "mirald make: the output " + path(output) +
                            " is the text itself, which the copy would replace\n");
    // Checked after each attempt, since opening the output for writing could already have emptied
    // the text.
    EXPECT_EQ(file_bytes(dir / "notes.txt"), std::vector<std::uint8_t>(text.begin(), text.end()));
  }
  // The listing is expected in sorted order, capitals before small letters.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"DUR.COM", "LIEN.COM", "notes.txt"}));
}

// Puts a pipe in place of standard input for the one call. The few bytes fit in the pipe's buffer,
// so they can be written before anything reads them, and closing the write end lets the command
// see the end of input.
TEST_F(Commands, MakeReadsTheTextFromStandardInputForADash) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const std::string text = "par l\xE0\n";
  ASSERT_EQ(::write(pipe_ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(pipe_ends[1]);
  // Kept so that standard input can be put back before the first check on the result: an ASSERT
  // returns at once and would leave later tests reading from the pipe.
  const int saved = ::dup(STDIN_FILENO);
  ::dup2(pipe_ends[0], STDIN_FILENO);
  ::close(pipe_ends[0]);
  const Outcome made = make({"-", "-o", path("A.COM"), "--from", "latin1"});
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  ASSERT_EQ(made.status, 0) << made.err;
  // The letter is E0h in Latin-1 and 85h in code page 437, so the bytes show that --from was
  // applied.
  EXPECT_EQ(text_of(file_bytes(dir / "A.COM")), "par l\x85\r\n");
  // Standard input has no file name, so the text's name is taken from the output: A.COM gives
  // A.TXT.
  EXPECT_EQ(maker::read_copy(file_bytes(dir / "A.COM")).text_path.name, "A.TXT");
}

TEST_F(Commands, MakeSaysWhatItReplacedAndWhichLinesTheScreenCuts) {
  // The first line holds one character without a code page 437 form, and the second is one column
  // too wide, so a single run has to give both messages.
  write_file(dir / "t.txt", "l\xE2\x80\x99\xC3\xA9t\xC3\xA9\n" + std::string(81, 'x') + "\n");
  const Outcome made = make({path("t.txt"), "-o", path("A.COM"), "--transliterate"});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string t = path("t.txt");
  EXPECT_EQ(made.err, "mirald make: " + t +
                          ": 1 character replaced by the nearest code page 437 form:\n"
                          "  " +
                          t + ":1:2: U+2019 '\xE2\x80\x99' -> \"'\", 1 time\n" +
                          "mirald make: warning: " + t +
                          ":2: the line is 81 columns wide, and the screen shows 80 (--wrap "
                          "breaks it)\n");
  // The wide line is stored whole, as the warning does not break it.
  EXPECT_EQ(text_of(file_bytes(dir / "A.COM")), "l'\x82t\x82\r\n" + std::string(81, 'x') + "\r\n");
}

// A first line, the options to make it with, and the warning on its width.
struct WidthWarning {
  const char* name;
  std::string line;
  std::vector<std::string> options;
  std::string warning;  // after "mirald make: warning: TEXT:1: ", or empty for none
};

class MakeWidthWarning : public Commands, public testing::WithParamInterface<WidthWarning> {};

TEST_P(MakeWidthWarning, NamesWhatMakesTheLineTooWide) {
  const WidthWarning& w = GetParam();
  write_file(dir / "t.txt", w.line + "\n");
  std::vector<std::string> args = {path("t.txt"), "-o", path("A.COM")};
  args.insert(args.end(), w.options.begin(), w.options.end());
  const Outcome made = make(args);
  ASSERT_EQ(made.status, 0) << made.err;
  // An empty warning demands an empty error stream, so an unexpected note fails the case as well.
  EXPECT_EQ(made.err,
            w.warning.empty() ? "" : "mirald make: warning: " + path("t.txt") + ":1: " + w.warning)
      << made.err;
}

// A manual page line through `col -b`: blanks in runs become TABs at 8-column stops.
const std::string tabbed_line =
    "       List  information  about\t the FILEs (the current directory by default).";
// 40 + 1 + 40 = 81 columns, one too many for the screen, with a single blank at which --wrap can
// break it.
const std::string wide_line = std::string(40, 'a') + " " + std::string(40, 'b');

// The tabbed line has 31 columns before its TAB and 46 after it. With the TAB taking four columns
// that is 81, too wide; with stops every 8 columns the TAB fills only column 32, and the line is
// 78 wide. So expanding tabs is advised only where it makes the line fit. A TAB before the wide
// line gives 4 + 81 = 85, which needs --wrap.
INSTANTIATE_TEST_SUITE_P(
    Lines, MakeWidthWarning,
    testing::Values(
        WidthWarning{"TabsAtTheirStopsFit",
                     tabbed_line,
                     {},
                     "the line is 81 columns wide, each TAB taking four, and the screen shows 80 "
                     "(--expand-tabs keeps its columns)\n"},
        WidthWarning{"TooWideInItself",
                     wide_line,
                     {},
                     "the line is 81 columns wide, and the screen shows 80 (--wrap breaks it)\n"},
        WidthWarning{"TooWideWithItsTabsAtTheirStopsToo",
                     "\t" + wide_line,
                     {},
                     "the line is 85 columns wide, and the screen shows 80 (--wrap breaks it)\n"},
        WidthWarning{"ExpandedTabsFit", tabbed_line, {"--expand-tabs"}, ""},
        WidthWarning{"ExpandedAtFourTheLineIsStillTooWide",
                     "\t" + wide_line,
                     {"--expand-tabs=4"},
                     "the line is 85 columns wide, and the screen shows 80 (--wrap breaks it)\n"},
        WidthWarning{"WrapExpandsTabsFirst", tabbed_line, {"--wrap"}, ""},
        WidthWarning{"WrapBreaksTheRest", "\t" + wide_line, {"--wrap"}, ""}),
    case_name);

// The README's example: a manual page, its runs of blanks made TABs by
// `col -b`, keeps its lines whole with --wrap.
TEST_F(Commands, MakeWrapsAManualPageAsItsAuthorLaidItOut) {
  write_file(dir / "ls.txt", "DESCRIPTION\n" + tabbed_line + "\n\t-a\n");
  ASSERT_EQ(make({path("ls.txt"), "-o", path("LS.COM"), "--wrap"}).status, 0);
  // The TAB after "about" reaches its stop in one blank, which with the blank already there gives
  // two. The TAB before "-a" becomes eight. Wrapping before the tabs were expanded would count the
  // long line as 81 columns and break it.
  EXPECT_EQ(text_of(file_bytes(dir / "LS.COM")),
            "DESCRIPTION\r\n       List  information  about  the FILEs (the current directory "
            "by default).\r\n        -a\r\n");
}

// A character with no code page 437 form, and none near it, stops a text
// unless --substitute puts a character in its place.
TEST_F(Commands, MakeSubstitutesWhatHasNoFormAndSaysWhatAndWhere) {
  // Two different characters with no near form, one of them occurring twice, and a quotation mark
  // that does have one.
  write_file(dir / "t.txt", "\xE2\x8E\xAA a \xE2\x80\x99\n\xE2\x8E\xAA\xE4\xB8\x80\n");
  const std::string t = path("t.txt");
  const Outcome refused = make({t, "-o", path("A.COM"), "--transliterate"});
  EXPECT_EQ(refused.status, 2);
  // Even with --transliterate two characters have no form, so make refuses and names the option
  // that would let the text through.
  EXPECT_TRUE(refused.err.ends_with("\nmirald make: --substitute would put '?' in place of them\n"))
      << refused.err;

  struct Case {
    std::vector<std::string> options;
    std::string text;
    std::string said;
  };
  // In the first case the nearest form goes first: the quotation mark becomes an apostrophe, and
  // only the other three are replaced by '?'. Without --transliterate the quotation mark counts
  // among those with no form, which makes four. Each character is listed once, with its first
  // position and its number of occurrences. The square given in the second case is byte FEh.
  for (const Case& c :
       {Case{{"--transliterate", "--substitute"},
             "? a '\r\n??\r\n",
             "mirald make: " + t +
                 ": 1 character replaced by the nearest code page 437 form:\n"
                 "  " +
                 t + ":1:5: U+2019 '\xE2\x80\x99' -> \"'\", 1 time\n" + "mirald make: " + t +
                 ": 3 characters with no code page 437 form replaced by '?':\n"
                 "  " +
                 t + ":1:1: U+23AA '\xE2\x8E\xAA', 2 times\n  " + t +
                 ":2:2: U+4E00 '\xE4\xB8\x80', 1 time\n"},
        Case{{"--substitute=\xE2\x96\xA0"},
             "\xFE a \xFE\r\n\xFE\xFE\r\n",
             "mirald make: " + t +
                 ": 4 characters with no code page 437 form replaced by "
                 "'\xE2\x96\xA0':\n  " +
                 t + ":1:1: U+23AA '\xE2\x8E\xAA', 2 times\n  " + t +
                 ":1:5: U+2019 '\xE2\x80\x99', 1 time\n  " + t +
                 ":2:2: U+4E00 '\xE4\xB8\x80', 1 time\n"}}) {
    std::vector<std::string> args = {t, "-o", path("A.COM")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome made = make(args);
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_EQ(text_of(file_bytes(dir / "A.COM")), c.text);
    // Names are left out where the system has no Unicode data.
    std::string err = made.err;
    // Takes the names out where they are present, so that one expected message serves systems with
    // and without them.
    for (const char* name : {" MIDDLE CURLY BRACKET SECTION", " RIGHT SINGLE QUOTATION MARK",
                             " CJK UNIFIED IDEOGRAPH-4E00"})
      for (auto at = err.find(name); at != std::string::npos; at = err.find(name))
        err.erase(at, std::string_view(name).size());
    EXPECT_EQ(err, c.said);
  }
}

TEST_F(Commands, MakeWarnsOfALastLineThatTheProgramWouldHide) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "ligne\n";
  write_file(dir / "t.txt", text + "fin");
  // With --keep-line-ends the missing end stays missing, so make can only warn. Without it make
  // adds the end itself, and there is nothing to say.
  const Outcome kept = make({path("t.txt"), "-o", path("A.COM"), "--keep-line-ends"});
  ASSERT_EQ(kept.status, 0) << kept.err;
  EXPECT_NE(kept.err.find("warning: " + path("t.txt") + ": the last line has no line end"),
            std::string::npos)
      << kept.err;
  const Outcome ended = make({path("t.txt"), "-o", path("B.COM")});
  ASSERT_EQ(ended.status, 0) << ended.err;
  EXPECT_EQ(ended.err, "");
  EXPECT_TRUE(text_of(file_bytes(dir / "B.COM")).ends_with("ligne\r\nfin\r\n"));
}

// Goes from UTF-8 to a copy and back. The copy stores CR LF, so the plain command has to turn
// those back into LF to return the text as written.
TEST_F(Commands, TextGivesTheCopysTextBackAsUtf8) {
  const std::string text = "Été ╔═╗\n\tà bientôt ⌂\n";
  write_file(dir / "t.txt", text);
  ASSERT_EQ(make({path("t.txt"), "-o", path("A.COM")}).status, 0);
  const Outcome shown = run_text({path("A.COM")});
  EXPECT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out, text);
  EXPECT_EQ(shown.err, "");

  const Outcome kept = run_text({path("A.COM"), "--keep-line-ends"});
  // The characters are still turned into UTF-8; only the CR LF of the copy is left as stored.
  EXPECT_EQ(kept.out, "Été ╔═╗\r\n\tà bientôt ⌂\r\n");
  const Outcome raw = run_text({"--cp437", path("A.COM")});
  // The other half alone: the characters stay code page 437 bytes while the line ends become LF.
  EXPECT_EQ(raw.out, "\x90t\x82 \xC9\xCD\xBB\r\n\t\x85 bient\x93t \x7F\r\n");

  const Outcome written = run_text({path("A.COM"), "-o", path("back.txt")});
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "");
  // Comparing the files byte for byte also shows that no mark or extra line end is added at either
  // end.
  EXPECT_EQ(file_bytes(dir / "back.txt"), file_bytes(dir / "t.txt"));
}

// Every byte that a copy's text may hold, controls included: a copy made
// from code page 437 gives its text, and that text makes a copy with the
// same text bytes.
TEST_F(Commands, TextAndMakeGiveBackEveryByteOfACopysText) {
  // One way of ending lines, and the options needed for it to survive both commands.
  struct Way {
    const char* name;
    std::string line_end;           // between the bytes, and after the last
    std::vector<std::string> kept;  // --keep-line-ends, on both sides
  };
  for (const Way& way : {Way{"CrLf", "\r\n", {}}, Way{"BareLf", "\n", {"--keep-line-ends"}},
                         Way{"LoneCr", "\r", {"--keep-line-ends"}}}) {
    // Each byte from 01h to FFh is followed by the line end, which puts every one on a line of its
    // own. NUL and 07h are left out because make refuses them, as the refusal cases above show.
    std::string stored;
    // A LF before the CR LF would be a bare one, which only --keep-line-ends keeps.
    for (unsigned b = 1; b <= 0xFF; ++b)
      if (b != 0x07 && (b != '\n' || !way.kept.empty()))
        stored += std::string(1, static_cast<char>(b)) + way.line_end;
    write_file(dir / "all.txt", stored);
    // First leg: the bytes go in as code page 437, and the copy must hold them unchanged.
    std::vector<std::string> first = {path("all.txt"), "-o", path("A.COM"), "--cp437"};
    first.insert(first.end(), way.kept.begin(), way.kept.end());
    ASSERT_EQ(make(first).status, 0) << way.name;
    ASSERT_EQ(text_of(file_bytes(dir / "A.COM")), stored) << way.name;

    // Second leg: text writes them as UTF-8, and make reads that without --cp437. Both commands
    // need the same line end option, or the second copy would differ from the first.
    std::vector<std::string> back = {path("A.COM"), "-o", path("T.TXT")};
    back.insert(back.end(), way.kept.begin(), way.kept.end());
    ASSERT_EQ(run_text(back).status, 0) << way.name;
    std::vector<std::string> again = {path("T.TXT"), "-o", path("B.COM")};
    again.insert(again.end(), way.kept.begin(), way.kept.end());
    const Outcome remade = make(again);
    ASSERT_EQ(remade.status, 0) << way.name << remade.err;
    EXPECT_EQ(text_of(file_bytes(dir / "B.COM")), stored) << way.name;
    // A control byte has no printable form, so text writes its control picture, U+2401 for 01h.
    // Make turns that back into the byte and says so.
    EXPECT_NE(remade.err.find("characters taken as control bytes, which the screen shows "
                              "nothing for:\n  " +
                              path("T.TXT") +
                              ":1:1: U+2401 '\xE2\x90\x81' -> byte "
                              "01h, 1 time\n"),
              std::string::npos)
        << way.name << remade.err;
  }
}

// 4,000 lines of 50 bytes: more than a copy holds, less than the input limit.
std::string long_text() {
  std::string text;
  for (int i = 1; i <= 4000; ++i) {
    std::string line = "ligne " + std::to_string(i) + " ";
    // Pads to 49 characters before the LF. The longest beginning, "ligne 4000 ", has 11, so the
    // padding length stays positive. The line number makes each line different, which shows up
    // lines lost or swapped.
    text += line + std::string(49 - line.size(), 'x') + "\n";
  }
  return text;
}

TEST_F(Commands, MakeStatesTheLimitOfATextTooLongAndSplitCutsIt) {
  const std::string text = long_text();
  write_file(dir / "long.txt", text);
  // The limit is asked of the maker, not written here, because it may change with the program.
  const std::string room = std::to_string(maker::text_room());
  const Outcome refused = make({path("long.txt"), "-o", path("LONG.COM")});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("a copy holds at most " + room + " "), std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("--split cuts the text into copies that hold it"), std::string::npos)
      << refused.err;
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"long.txt"});

  const Outcome split = make({path("long.txt"), "-o", path("LONG.COM"), "--split"});
  ASSERT_EQ(split.status, 0) << split.err;
  const std::vector<std::string> files = dir.entries();
  // The text itself and at least two parts, or the split would have cut nothing.
  ASSERT_GE(files.size(), 3u);
  EXPECT_EQ(files.back(), "long.txt");
  // Gathers the text of the parts in order, while the expected report is built beside it from what
  // each part really holds.
  std::string joined;
  std::size_t line = 1;
  std::string said = "mirald make: " + path("long.txt") + ": cut at line ends into " +
                     std::to_string(files.size() - 1) + " copies of at most " + room +
                     " bytes of text:\n";
  for (std::size_t n = 1; n < files.size(); ++n) {
    const std::string part = "LONG" + std::to_string(n);
    // Relies on the sorted listing, which matches the number order only while there are fewer than
    // ten parts: LONG10 would come before LONG2.
    ASSERT_EQ(files[n - 1], part + ".COM");
    const auto bytes = file_bytes(dir / files[n - 1]);
    const maker::CopyDescription d = maker::read_copy(bytes);
    EXPECT_TRUE(d.sound()) << part;
    EXPECT_EQ(d.program_path.name, part + ".COM");
    EXPECT_EQ(d.text_path.name, part + ".TXT");
    EXPECT_LE(d.text_length, maker::text_room());
    // A part must end at a line end, so no line is divided between two copies.
    EXPECT_TRUE(text_of(bytes).ends_with("\r\n"));
    const Outcome back = run_text({path(files[n - 1])});
    ASSERT_EQ(back.status, 0) << back.err;
    joined += back.out;
    const std::size_t last =
        line + static_cast<std::size_t>(std::ranges::count(back.out, '\n')) - 1;
    said += "  " + part + ".COM: lines " + std::to_string(line) + " to " + std::to_string(last) +
            ", " + std::to_string(d.text_length) + " bytes; F2 writes " + part + ".TXT\n";
    line = last + 1;
  }
  // The parts joined give the text exactly, so no line is lost or repeated at a cut.
  EXPECT_EQ(joined, text);
  EXPECT_EQ(split.err, said);
}

TEST_F(Commands, MakeSplitsIntoOneCopyATextThatFits) {
  write_file(dir / "t.txt", "court\n");
  const Outcome made = make({path("t.txt"), "-o", path("A.COM"), "--split"});
  ASSERT_EQ(made.status, 0) << made.err;
  // With one copy the name is kept as given, without a number.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"A.COM", "t.txt"}));
  // Five letters and CR LF make the 7 bytes.
  EXPECT_EQ(made.err, "mirald make: " + path("t.txt") +
                          ": the text fits in one copy, A.COM (7 "
                          "bytes of text, of at most " +
                          std::to_string(maker::text_room()) + ")\n");
}

TEST_F(Commands, MakeRefusesWhatSplitCannotCut) {
  const std::string room = std::to_string(maker::text_room());
  // The long line is the second, so the position in the message has to be that line's and not the
  // start of the text.
  write_file(dir / "line.txt", "a\n" + std::string(maker::text_room() + 10, 'x') + "\n");
  const Outcome line = make({path("line.txt"), "-o", path("A.COM"), "--split"});
  EXPECT_EQ(line.status, 2);
  EXPECT_EQ(line.err, "mirald make: " + path("line.txt") + ":2:1: the line is longer than the " +
                          room +
                          " bytes of text that a copy holds, and --split cuts only at "
                          "line ends\n");
  write_file(dir / "long.txt", long_text());
  // The number is added to the name: eight characters and a digit make nine, one more than DOS
  // allows. The refusal has to come before the first part is written, as the listing below shows.
  const Outcome name = make({path("long.txt"), "-o", path("ABCDEFGH.COM"), "--split"});
  EXPECT_EQ(name.status, 2);
  EXPECT_EQ(name.err.rfind("mirald make: program name 'ABCDEFGH1.COM'", 0), 0u) << name.err;
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"line.txt", "long.txt"}));

  // Beyond what the maker reads at all, the limit is given in bytes of text.
  write_file(dir / "huge.txt", std::string(maker::text_input_limit() + 1, 'x'));
  const Outcome huge = make({path("huge.txt"), "-o", path("A.COM")});
  EXPECT_EQ(huge.status, 2);
  EXPECT_EQ(huge.err, "mirald make: cannot read " + path("huge.txt") + ": larger than " +
                          std::to_string(maker::text_input_limit()) +
                          " bytes, more than a copy holds: a copy holds at most " + room +
                          " bytes of text, and --split cuts a longer one into several copies\n");
}

TEST_F(Commands, TextGivesBadCopiesTheMessagesOfInfo) {
  write_file(dir / "notes.txt", std::string(3000, 'x'));
  const Outcome not_copy = run_text({path("notes.txt")});
  // Skips the command's name, the one part of the messages that may differ.
  EXPECT_EQ(not_copy.status, 2);
  EXPECT_EQ(not_copy.err.substr(std::string("mirald text").size()),
            info({path("notes.txt")}).err.substr(std::string("mirald info").size()));
  EXPECT_EQ(not_copy.out, "");

  write_file(dir / "t.txt", "abc\n");
  ASSERT_EQ(make({path("t.txt"), "-o", path("A.COM")}).status, 0);
  auto bytes = file_bytes(dir / "A.COM");
  // Changing this one byte leaves a file still recognised as a copy but no longer sound. Info is
  // given the same bytes below and must word the fault alike.
  bytes[0x2F] = 4;
  write_file(dir / "A.COM", std::string(bytes.begin(), bytes.end()));
  const Outcome unsound = run_text({path("A.COM")});
  EXPECT_EQ(unsound.status, 2);
  EXPECT_EQ(unsound.err.substr(std::string("mirald text").size()),
            info({path("A.COM")}).err.substr(std::string("mirald info").size()));
  // No text may come out of an unsound copy, not even in part.
  EXPECT_EQ(unsound.out, "");
}

TEST_F(Commands, TextRefusesToWriteOverTheCopy) {
  write_file(dir / "t.txt", "abc\n");
  ASSERT_EQ(make({path("t.txt"), "-o", path("A.COM")}).status, 0);
  const auto before = file_bytes(dir / "A.COM");
  // A second name for the same file, which a comparison of paths alone would take for another.
  std::filesystem::create_hard_link(dir / "A.COM", dir / "B.TXT");
  for (const char* output : {"A.COM", "B.TXT"}) {
    const Outcome written = run_text({path("A.COM"), "-o", path(output)});
    EXPECT_EQ(written.status, 2);
    EXPECT_EQ(written.err, "mirald text: the output " + path(output) +
                               " is the copy itself, which the text would replace\n");
  }
  // Compared after both attempts: the copy must be as it was before the first.
  EXPECT_EQ(file_bytes(dir / "A.COM"), before);
  // No file, two files and an unknown option are each refused.
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"A.COM", "B.COM"}, {"-x"}})
    EXPECT_EQ(run_text(args).status, 2);
}

TEST_F(Commands, MakeTakesTheGuideAsItIsWithoutAWord) {
  const Outcome made = make({MIRALD_GUIDE, "-o", path("MIRALD.COM"), "--text-name", "GUIDE.TXT"});
  EXPECT_EQ(made.status, 0);
  // An empty error stream means no warning and no replacement, so an edit of the guide that adds a
  // line over 80 columns or a character needing a note fails here.
  EXPECT_EQ(made.err, "");
}

TEST_F(Commands, MakeNeedsATextAndAnOutput) {
  write_file(dir / "t.txt", "x");
  // Nothing at all, no output, no text, and an -o without its value: each must show the usage and
  // write no file.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {path("t.txt")}, {"-o", path("A.COM")}, {path("t.txt"), "-o"}}) {
    const Outcome made = make(args);
    EXPECT_EQ(made.status, 2);
    EXPECT_NE(made.err.find("usage: mirald make"), std::string::npos) << made.err;
  }
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"t.txt"});
}

TEST_F(Commands, MakeShowsItsUsageWhenAsked) {
  for (const char* help : {"--help", "-h"}) {
    const Outcome shown = make({help});
    EXPECT_EQ(shown.status, 0);
    // Usage that was asked for goes to standard output with status 0; after a mistake it goes to
    // the error stream with status 2.
    EXPECT_EQ(shown.out.rfind("usage: mirald make TEXT -o OUT.COM", 0), 0u) << shown.out;
  }
}

TEST_F(Commands, MakeSaysWhyItCannotReadTheText) {
  const Outcome made = make({path("none.txt"), "-o", path("A.COM")});
  EXPECT_EQ(made.status, 2);
  EXPECT_EQ(made.err,
            "mirald make: cannot read " + path("none.txt") + ": No such file or directory\n");
  // The output must not be created before the text has been read.
  EXPECT_TRUE(dir.entries().empty());
}

TEST_F(Commands, MakeSaysWhyItCannotWriteTheCopy) {
  write_file(dir / "t.txt", "x");
  write_file(dir / "file", "x");
  // A path through a regular file fails with "Not a directory" for any user, root included, which
  // a directory without write permission would not do.
  const Outcome made = make({path("t.txt"), "-o", path("file") + "/A.COM"});
  EXPECT_EQ(made.status, 2);
  EXPECT_EQ(made.err, "mirald make: cannot write " + path("file") + "/A.COM: Not a directory\n");
}

TEST_F(Commands, InfoRefusesAFileThatIsNotACopy) {
  write_file(dir / "notes.txt", std::string(3000, 'x'));
  const Outcome shown = info({path("notes.txt")});
  EXPECT_EQ(shown.status, 2);
  // Only the beginning is compared; the reason that follows is left open.
  EXPECT_EQ(shown.err.rfind("mirald info: " + path("notes.txt") + ": not a copy: ", 0), 0u)
      << shown.err;
}

TEST_F(Commands, InfoTellsWhatIsWrongWithAnUnsoundCopy) {
  write_file(dir / "t.txt", "abc\n");
  ASSERT_EQ(make({path("t.txt"), "-o", path("A.COM")}).status, 0);
  auto bytes = file_bytes(dir / "A.COM");
  bytes[0x2F] = 4;
  write_file(dir / "A.COM", std::string(bytes.begin(), bytes.end()));
  const Outcome shown = info({path("A.COM"), "--fields"});
  EXPECT_EQ(shown.status, 2);
  // The fields and the fault still go to standard output, so the copy can be studied, while the
  // status and the error stream report it as unsound.
  EXPECT_NE(shown.out.find("  fault: "), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("sound: no\n  "), std::string::npos) << shown.out;
  EXPECT_NE(shown.err.find("not a sound copy: "), std::string::npos) << shown.err;
}

TEST_F(Commands, InfoShowsOddNameBytesEscaped) {
  write_file(dir / "t.txt", "abc\n");
  ASSERT_EQ(make({path("t.txt"), "-o", path("A.COM"), "--text-name", "AB.TXT"}).status, 0);
  auto bytes = file_bytes(dir / "A.COM");
  // The text's path field begins at 0Dh with a blank and a colon, so offset 3 is the 'B' of
  // AB.TXT. Offset 16 is the last byte of the field.
  bytes[0x0D + 3] = 0x1B;
  bytes[0x0D + 16] = 0xFF;
  write_file(dir / "A.COM", std::string(bytes.begin(), bytes.end()));
  const Outcome shown = info({path("A.COM"), "--fields"});
  EXPECT_EQ(shown.status, 2);
  // With the last byte no longer NUL, no run of NULs ends the field: the eight before it are shown
  // one by one and the count is 0. The ESC byte must appear as an escape and not reach the
  // terminal.
  EXPECT_NE(shown.out.find("text_path: \" :A\\x1B.TXT\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00"
                           "\\xFF\" + 0 NUL\n"),
            std::string::npos)
      << shown.out;
  EXPECT_NE(shown.out.find("text_name: A\\x1B.TXT\n"), std::string::npos) << shown.out;
}

TEST_F(Commands, InfoNeedsOneFile) {
  // With no file or two, the arguments alone are wrong; the missing file below gets past that and
  // fails on reading.
  EXPECT_EQ(info({}).status, 2);
  EXPECT_EQ(info({"a", "b"}).status, 2);
  const Outcome missing = info({path("none.com")});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err,
            "mirald info: cannot read " + path("none.com") + ": No such file or directory\n");
}

}  // namespace
}  // namespace mirald::test
