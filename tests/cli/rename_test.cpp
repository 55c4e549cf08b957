// A copy under another name than the one it keeps: F3 saves nothing, info
// says so, and `mirald rename` mends it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program/core/image_layout.h"
#include "tests/support/case_name.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {
namespace {

using test::PrintTo;

namespace fs = std::filesystem;

// Runs the real program and keeps its stdout and stderr apart, so that a test can check the two
// separately.
ProcessResult mirald(std::vector<std::string> args) {
  args.insert(args.begin(), MIRALD_PATH);
  return run_process(args, {}, Errors::apart);
}

// The range must lie inside the copy, as nothing here checks it. The casts to long match the
// signed distance that iterators add.
std::string bytes_at(const std::vector<std::uint8_t>& copy, std::size_t offset, std::size_t size) {
  return std::string(copy.begin() + static_cast<long>(offset),
                     copy.begin() + static_cast<long>(offset + size));
}

// Builds a path field as the copy holds it: a blank, a colon, the name, then zeros up to
// path_size. "BSD.TXT" thus gives nine characters and zeros after them, so comparing with it also
// catches leftovers of a longer old name.
std::string path_field(std::string_view name) {
  std::string field = " :" + std::string(name);
  field.resize(image::path_size, '\0');
  return field;
}

// Starts from a copy made as BSD.COM and then renamed on disk to LICENSE.COM, so the file's name
// and the name it keeps for itself differ. The tests then run the program on it and look at the
// bytes in the file.
class Renamed : public testing::Test {
 protected:
  Renamed() {
    const std::string text = dir.write("bsd.txt", "Redistribution and use\n").string();
    // EXPECT is used because the fatal ASSERT forms return from the function, which a constructor
    // does not allow.
    EXPECT_EQ(mirald({"make", text, "-o", path("BSD.COM"), "--text-colours", "yellow,blue"}).status,
              0);
    fs::rename(dir / "BSD.COM", dir / "LICENSE.COM");
  }
  std::string path(std::string_view name) const { return (dir / name).string(); }
  // F7 then F3, in the copy's own directory.
  void press_f7_f3(const std::string& copy) {
    // In the copy's own directory: without --dir shot changes no file.
    const ProcessResult shot =
        mirald({"shot", copy, "--dir", dir.path().string(), "--keys", "F7 F3"});
    // A failed ASSERT leaves just this helper, and the calling test goes on to its own checks.
    ASSERT_EQ(shot.status, 0) << shot.errors;
  }
  // Reads the file afresh at each call, so it shows what F3 really saved; at() throws if the file
  // is too short to hold the colour.
  std::uint8_t text_fg(const std::string& copy) { return file_bytes(copy).at(image::text_fg); }

  TempDir dir;
};

TEST_F(Renamed, InfoWarnsAndRenameMakesF3SaveAgain) {
  const std::string copy = path("LICENSE.COM");
  const ProcessResult info = mirald({"info", copy});
  EXPECT_EQ(info.status, 0) << info.errors;
  EXPECT_NE(
      info.output.find("\n  warning: F3 saves the colours into BSD.COM (the name it keeps for "
                       "itself), not into " +
                       copy + ": `mirald rename " + copy + " LICENSE.COM` makes it save " +
                       "into its own file\n"),
      std::string::npos)
      << info.output;
  press_f7_f3(copy);
  // Yellow is colour 14, as the copy was made. F7 changed the colour in the running program, but
  // F3 went to the kept name BSD.COM, so the file still has 14, and the listing below shows that
  // no BSD.COM was created.
  EXPECT_EQ(text_fg(copy), 14) << "F3 saved into the renamed copy";
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"LICENSE.COM", "bsd.txt"}));

  const std::vector<std::uint8_t> before = file_bytes(copy);
  const ProcessResult renamed = mirald({"rename", copy, "LICENSE.COM"});
  EXPECT_EQ(renamed.status, 0) << renamed.errors;
  EXPECT_EQ(renamed.output + renamed.errors, "");
  const std::vector<std::uint8_t> after = file_bytes(copy);
  // The sizes must agree before the loop below, which reads both copies by one index.
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(bytes_at(after, image::program_path, image::path_size), path_field("LICENSE.COM"));
  EXPECT_EQ(bytes_at(after, image::text_path, image::path_size), path_field("BSD.TXT"));
  for (std::size_t i = 0; i < after.size(); ++i) {
    // Outside the program's own path field the rename may not touch a single byte, and the text's
    // path field, checked above, belongs to that rest.
    if (i < image::program_path || i >= image::program_path + image::path_size) {
      EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
  }

  const ProcessResult again = mirald({"info", copy});
  EXPECT_EQ(again.output.find("warning"), std::string::npos) << again.output;
  press_f7_f3(copy);
  // The same keys now reach the file: F7 moves the text colour from 14 to 15 and F3 stores it.
  EXPECT_EQ(text_fg(copy), 15) << "F3 saved nothing after the rename";
}

TEST_F(Renamed, ToANewNameMovesTheFileAndKeepsItsTextAndColours) {
  const std::vector<std::uint8_t> before = file_bytes(dir / "LICENSE.COM");
  const ProcessResult renamed =
      mirald({"rename", path("LICENSE.COM"), "mit.com", "--text-name", "mit.txt"});
  EXPECT_EQ(renamed.status, 0) << renamed.errors;
  // The file takes the new name just as typed, in lower case, while the fields inside the copy
  // hold it in capitals. LICENSE.COM must be gone, as the file is moved and not duplicated.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"bsd.txt", "mit.com"}));
  const std::vector<std::uint8_t> after = file_bytes(dir / "mit.com");
  EXPECT_EQ(bytes_at(after, image::program_path, image::path_size), path_field("MIT.COM"));
  EXPECT_EQ(bytes_at(after, image::text_path, image::path_size), path_field("MIT.TXT"));
  EXPECT_EQ(bytes_at(after, image::text_attr, image::colour_count),
            bytes_at(before, image::text_attr, image::colour_count));
  // Compares from 3Fh bytes past the start of the settings up to the end of the file. Each length
  // is worked out from its own copy's size, so a file that grew or shrank would fail here as well.
  EXPECT_EQ(bytes_at(after, image::settings + 0x3F, after.size() - image::settings - 0x3F),
            bytes_at(before, image::settings + 0x3F, before.size() - image::settings - 0x3F));
  const ProcessResult text = mirald({"text", path("mit.com")});
  EXPECT_EQ(text.output, "Redistribution and use\n");
  press_f7_f3(path("mit.com"));
  EXPECT_EQ(text_fg(path("mit.com")), 15) << "F3 saves into the renamed file";
}

// One rename that must be refused, with the start of the message it must give.
struct Refusal {
  const char* name;
  std::vector<std::string> args;  // after "rename"; @ is the directory
  const char* message;
};

class RenameRefusal : public Renamed, public testing::WithParamInterface<Refusal> {};

TEST_P(RenameRefusal, ChangesNothing) {
  dir.write("OTHER.COM", "other");
  const std::vector<std::uint8_t> before = file_bytes(dir / "LICENSE.COM");
  std::vector<std::string> args = {"rename"};
  std::string message = GetParam().message;
  for (std::string arg : GetParam().args) {
    // In an argument '@' counts just as the first character; in the message the first '@' is
    // replaced wherever it stands, and no message here has a second one.
    if (arg.starts_with("@")) arg = dir.path().string() + arg.substr(1);
    args.push_back(arg);
  }
  if (const auto at = message.find('@'); at != std::string::npos)
    message.replace(at, 1, dir.path().string());
  const ProcessResult r = mirald(args);
  EXPECT_EQ(r.status, 2);
  // Compares only the beginning, because a usage text or a further reason may follow the part
  // given in the case.
  EXPECT_TRUE(r.errors.starts_with("mirald rename: " + message)) << r.errors;
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"LICENSE.COM", "OTHER.COM", "bsd.txt"}));
  // A refusal has to come before any write: neither the copy nor the file whose name was asked for
  // may differ afterwards.
  EXPECT_EQ(file_bytes(dir / "LICENSE.COM"), before);
  EXPECT_EQ(TempDir::read(dir / "OTHER.COM"), "other");
}

// In "OverItsText" the new name bsd.txt matches the kept text name BSD.TXT despite the case. A
// file bsd.txt exists in the directory too, so the expected message also shows that the clash with
// the text name is reported ahead of the existing file.
INSTANTIATE_TEST_SUITE_P(
    Lines, RenameRefusal,
    testing::Values(
        Refusal{"NoNewName", {"@/LICENSE.COM"}, "no new name given\nusage: mirald rename"},
        Refusal{"OverAnotherFile",
                {"@/LICENSE.COM", "OTHER.COM"},
                "@/OTHER.COM exists already: remove it first, or choose another name\n"},
        Refusal{"ADirectory",
                {"@/LICENSE.COM", "@/NEW.COM"},
                "the new name '@/NEW.COM' holds a directory: the copy is renamed where it is\n"},
        Refusal{"NotADosName",
                {"@/LICENSE.COM", "LICENSE FILE.COM"},
                "the new name 'LICENSE FILE.COM' is not a DOS 8.3 file name"},
        Refusal{"OverItsText",
                {"@/LICENSE.COM", "bsd.txt"},
                "the text name BSD.TXT is the copy's new name: F2 would write the text over the "
                "program (--text-name gives it another)\n"},
        Refusal{"NotACopy", {"@/bsd.txt", "NEW.COM"}, "@/bsd.txt: not a copy: "},
        Refusal{"Missing",
                {"@/NONE.COM", "NEW.COM"},
                "cannot read @/NONE.COM: No such file or directory\n"}),
    case_name);

}  // namespace
}  // namespace mirald::test
