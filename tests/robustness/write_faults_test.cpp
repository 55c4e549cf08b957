// Writes that fail: F2 on a full or refusing disk, F3 on a program file that
// is read-only or gone, and `mirald make` into a directory that is full,
// read-only or missing. None leaves a partial file, and each says why
// where it is meant to.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cli/script.h"
#include "cli/shot.h"
#include "program/core/image_layout.h"
#include "tests/robustness/fault_copy.h"
#include "tests/robustness/private_mounts.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {
namespace {

using test::PrintTo;

using testing::HasSubstr;

constexpr const char* write_error = "ERREUR EN ECRITURE";

std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

struct InjectedFault {
  const char* name;
  std::function<void(DosFiles&)> inject;
};

class F2Fault : public testing::TestWithParam<InjectedFault> {
 protected:
  TempDir dir_;
};

TEST_P(F2Fault, LeavesNoFileAndShowsTheErrorWindow) {
  const Bytes copy = small_copy();
  auto pc = start(copy, dir_.path());
  GetParam().inject(pc->files());
  const auto result = cli::run_script(*pc, cli::parse_script("F2"));
  ASSERT_EQ(result.outcome, cli::ShotResult::Outcome::waiting) << result.message;
  EXPECT_THAT(screen_text(*pc), HasSubstr(write_error));
  EXPECT_TRUE(names_in(dir_.path()).empty());
  EXPECT_EQ(pc->files().open_count(), 0u);
}

const std::size_t text_bytes = numbered_lines(40).size();

INSTANTIATE_TEST_SUITE_P(
    Faults, F2Fault,
    testing::Values(InjectedFault{"disk_full", [](DosFiles& f) { f.disk_space(0); }},
                    InjectedFault{"one_byte_free", [](DosFiles& f) { f.disk_space(1); }},
                    InjectedFault{"one_byte_short",
                                  [](DosFiles& f) { f.disk_space(text_bytes - 1); }},
                    InjectedFault{"writes_refused", [](DosFiles& f) { f.fail_writes(true); }},
                    InjectedFault{"creates_refused", [](DosFiles& f) { f.fail_creates(true); }}),
    case_name);

TEST(F3Fault, MissingProgramFileIsNotCreated) {
  TempDir dir;
  const Bytes copy = small_copy();
  auto pc = start(copy, dir.path());
  const auto result = cli::run_script(*pc, cli::parse_script("F5 F3 Down"));
  ASSERT_EQ(result.outcome, cli::ShotResult::Outcome::waiting) << result.message;
  EXPECT_TRUE(names_in(dir.path()).empty());
  EXPECT_EQ(pc->files().open_count(), 0u);
}

// The same faults from a real file system, through the mirald command.
class RealFileSystem : public testing::Test {
 protected:
  void SetUp() override {
    if (!private_mounts_available()) GTEST_SKIP() << "no user and mount namespace here";
    copy_ = small_copy();
    write_file(scratch_.path() / "T.COM", copy_);
    const std::string text = numbered_lines(40);
    write_file(scratch_.path() / "T.TXT",
               {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    std::filesystem::create_directory(disk_);
  }

  // Runs `setup` then `command` in the namespace, and lists the disk.
  ProcessResult run(const std::string& setup, const std::string& command) {
    return in_private_mounts(setup + command + "; echo \"STATUS=$?\"; echo LISTING; ls -A " +
                             quoted(disk_) + " 2>/dev/null; cmp -s " + quoted(disk_ / "T.COM") +
                             " " + quoted(scratch_.path() / "T.COM") + " && echo SAME_COPY");
  }

  std::string mirald() const { return quoted(MIRALD_BINARY); }

  static std::string listing(const std::string& output) {
    return output.substr(output.find("LISTING\n") + 8);
  }

  TempDir scratch_;
  std::filesystem::path disk_ = scratch_.path() / "disk";
  Bytes copy_;
};

struct ShotCase {
  const char* name;
  int free_bytes;   // -1: a read-only disk
  bool copy_there;  // the program file lies on the disk
  const char* keys;
  const char* screen;  // text on the screen afterwards, or "" for none to check
  std::string files;   // `ls -A` of the disk
};

class ShotOnDisk : public RealFileSystem, public testing::WithParamInterface<ShotCase> {};

TEST_P(ShotOnDisk, WritesNothingPartial) {
  const ShotCase& c = GetParam();
  std::string setup = mount_tmpfs(disk_.string(), 64);
  if (c.copy_there) setup += "cp " + quoted(scratch_.path() / "T.COM") + " " + quoted(disk_) + "; ";
  setup += c.free_bytes < 0 ? make_read_only(disk_.string())
                            : fill_leaving(disk_.string(), c.free_bytes);
  // The copy on the disk is the one run, so that F3 may reach it.
  const auto copy = c.copy_there ? disk_ / "T.COM" : scratch_.path() / "T.COM";
  const auto result = run(setup, mirald() + " shot " + quoted(copy) + " --dir " + quoted(disk_) +
                                     " --keys '" + c.keys + "'");
  EXPECT_THAT(result.output, HasSubstr("STATUS=0")) << result.output;
  if (*c.screen) {
    EXPECT_THAT(result.output, HasSubstr(c.screen)) << result.output;
  }
  EXPECT_EQ(listing(result.output), c.files) << result.output;
}

const ShotCase shot_cases[] = {
    {"f2_on_a_full_disk", 0, false, "F2", write_error, "FILL\n"},
    {"f2_with_less_room_than_the_text", 100, false, "F2", write_error, "FILL\n"},
    {"f2_on_a_read_only_disk", -1, false, "F2", write_error, ""},
    {"f3_on_a_read_only_program_file", -1, true, "F5 F3", "", "T.COM\nSAME_COPY\n"},
    {"f3_on_a_full_disk_rewrites_in_place", 0, true, "F5 F3", "", "FILL\nT.COM\n"},
};

INSTANTIATE_TEST_SUITE_P(Faults, ShotOnDisk, testing::ValuesIn(shot_cases), case_name);

struct MakeCase {
  const char* name;
  std::string setup;   // shell words, with DISK for the output directory
  std::string reason;  // in the message
  std::string files;   // `ls -A` of the disk afterwards
};

class MakeOnDisk : public RealFileSystem, public testing::WithParamInterface<MakeCase> {};

TEST_P(MakeOnDisk, LeavesNoPartialCopyAndSaysWhy) {
  std::string setup = GetParam().setup;
  for (std::size_t at; (at = setup.find("DISK")) != std::string::npos;)
    setup.replace(at, 4, disk_.string());
  const auto result = run(setup, mirald() + " make " + quoted(scratch_.path() / "T.TXT") + " -o " +
                                     quoted(disk_ / "T.COM"));
  EXPECT_THAT(result.output, HasSubstr("STATUS=2")) << result.output;
  EXPECT_THAT(result.output, HasSubstr("mirald make: cannot write " + (disk_ / "T.COM").string() +
                                       ": " + GetParam().reason))
      << result.output;
  EXPECT_EQ(listing(result.output), GetParam().files) << result.output;
}

const MakeCase make_cases[] = {
    {"full", mount_tmpfs("DISK", 64) + fill_leaving("DISK", 0), "No space left on device",
     "FILL\n"},
    {"room_for_part_of_the_copy", mount_tmpfs("DISK", 64) + fill_leaving("DISK", 4096),
     "No space left on device", "FILL\n"},
    {"full_keeps_the_older_copy",
     mount_tmpfs("DISK", 64) + "echo old > 'DISK/T.COM'; " + fill_leaving("DISK", 0),
     "No space left on device", "FILL\nT.COM\n"},
    {"read_only", mount_tmpfs("DISK", 64) + make_read_only("DISK"), "Read-only file system", ""},
    {"missing", "rmdir 'DISK'; ", "No such file or directory", ""},
};

INSTANTIATE_TEST_SUITE_P(Faults, MakeOnDisk, testing::ValuesIn(make_cases), case_name);

}  // namespace
}  // namespace mirald::test
