// Names that try to leave the copy's directory: parent steps, separators,
// other drives and DOS device names, given by a damaged copy to F2 and F3
// or by code of its own to DOS. None reaches a host file outside the
// directory, and none creates anything but a plain 8.3 name in it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/script.h"
#include "cli/shot.h"
#include "machine/dos/error.h"
#include "program/core/image_layout.h"
#include "tests/robustness/fault_copy.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {
namespace {

using test::PrintTo;

namespace fs = std::filesystem;

const Bytes bait = {'b', 'a', 'i', 't'};

// The copy's directory inside a parent that holds bait files: whatever
// lands outside the directory shows as a change of the parent.
class Hostile : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_);
    for (const char* name : {"OUT.TXT", "OUT.COM", "X.TXT"})
      write_file(parent_.path() / name, bait);
  }

  void expect_parent_untouched() const {
    EXPECT_EQ(names_in(parent_.path()),
              (std::vector<std::string>{"OUT.COM", "OUT.TXT", "X.TXT", "dir"}));
    for (const char* name : {"OUT.TXT", "OUT.COM", "X.TXT"})
      EXPECT_EQ(file_bytes(parent_.path() / name), bait) << name;
  }

  TempDir parent_;
  fs::path dir_ = parent_.path() / "dir";
};

const char* const hostile_names[] = {
    "..\\OUT.TXT", "../OUT.TXT", "\\OUT.TXT", "/OUT.TXT", "..",       ".",           "D:OUT.TXT",
    "CON",         "PRN",        "NUL",       "AUX",      "COM1",     "LPT1",        "CON.TXT",
    "nul.txt",     "CLOCK$",     "OUT.TXT.",  "OUT..TXT", "OUT.TEXT", "LONGNAME9.T",
};

std::string case_name(const testing::TestParamInfo<const char*>& info) {
  std::string name;
  for (const char c : std::string(info.param))
    name += std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c)
                                                        : "_" + std::to_string(int(c)) + "_";
  return name;
}

class HostileTextName : public Hostile, public testing::WithParamInterface<const char*> {};

TEST_P(HostileTextName, F2WritesNothingAnywhere) {
  Bytes copy = small_copy();
  set_path_name(copy, image::text_path, GetParam());
  auto pc = start(copy, dir_);
  const auto result = cli::run_script(*pc, cli::parse_script("F2"));
  ASSERT_NE(result.outcome, cli::ShotResult::Outcome::crashed) << result.message;
  EXPECT_THAT(screen_text(*pc), testing::HasSubstr("ERREUR EN ECRITURE"));
  EXPECT_TRUE(names_in(dir_).empty());
  expect_parent_untouched();
}

INSTANTIATE_TEST_SUITE_P(Names, HostileTextName, testing::ValuesIn(hostile_names), case_name);

class HostileProgramName : public Hostile, public testing::WithParamInterface<const char*> {};

TEST_P(HostileProgramName, F3RewritesNothingAnywhere) {
  Bytes copy = small_copy();
  set_path_name(copy, image::program_path, GetParam());
  write_file(dir_ / "T.COM", copy);
  auto pc = start(copy, dir_);
  const auto result = cli::run_script(*pc, cli::parse_script("F5 F3 Down"));
  ASSERT_NE(result.outcome, cli::ShotResult::Outcome::crashed) << result.message;
  EXPECT_EQ(names_in(dir_), std::vector<std::string>{"T.COM"});
  EXPECT_EQ(file_bytes(dir_ / "T.COM"), copy);
  expect_parent_untouched();
}

INSTANTIATE_TEST_SUITE_P(Names, HostileProgramName, testing::ValuesIn(hostile_names), case_name);

// A program of its own that makes one DOS file call on a name: AX and the
// flags after the call are stored at 0x114 and 0x116.
Bytes dos_call(std::uint8_t function, const std::string& name) {
  Bytes code = {
      0xBA, 0x18, 0x01,         // mov dx, name
      0xB8, 0x02, function,     // mov ax, function << 8 | 2 (read and write)
      0x31, 0xC9,               // xor cx, cx
      0xCD, 0x21,               // int 21h
      0xA3, 0x14, 0x01,         // mov [0x114], ax
      0x9C, 0x58,               // pushf; pop ax
      0xA3, 0x16, 0x01,         // mov [0x116], ax
      0xCD, 0x20,               // int 20h
      0,    0,    0,        0,  // AX, flags
  };
  code.insert(code.end(), name.begin(), name.end());
  code.push_back(0);
  return code;
}

struct CallCase {
  const char* name;
  std::uint8_t function;  // 3Ch create, 3Dh open, 41h delete
  const char* path;
  std::uint16_t error;  // 0: the call succeeds
};

class HostileCall : public Hostile, public testing::WithParamInterface<CallCase> {};

TEST_P(HostileCall, ReachesNothingOutside) {
  const CallCase& c = GetParam();
  write_file(dir_ / "IN.TXT", bait);
  // Every plain name, so that the path rule alone answers.
  auto pc = start_any_name(dos_call(c.function, c.path), dir_);
  ASSERT_EQ(pc->run(100'000), Stop::ended) << pc->crash_message();
  const auto memory = pc->segment_memory();
  const std::uint16_t ax = memory[0x114] | memory[0x115] << 8;
  const bool carry = memory[0x116] & 1;
  if (c.error == 0) {
    EXPECT_FALSE(carry) << "AX=" << ax;
  } else {
    EXPECT_TRUE(carry);
    EXPECT_EQ(ax, c.error);
  }
  for (const std::string& name : names_in(dir_))
    EXPECT_TRUE(name == "IN.TXT" || name == "NEW.TXT") << name;
  expect_parent_untouched();
}

constexpr std::uint8_t create = 0x3C, open = 0x3D, remove = 0x41;
constexpr std::uint16_t not_found = dos_error::path_not_found, bad_drive = dos_error::invalid_drive;

const CallCase call_cases[] = {
    {"create_plain", create, "NEW.TXT", 0},
    {"create_on_the_current_drive", create, "c:NEW.TXT", 0},
    {"create_on_another_drive", create, "D:NEW.TXT", bad_drive},
    {"create_on_drive_a", create, "A:X.TXT", bad_drive},
    {"create_in_the_parent", create, "..\\X.TXT", not_found},
    {"create_in_the_parent_on_the_drive", create, "C:..\\X.TXT", not_found},
    {"create_at_the_root", create, "C:\\X.TXT", not_found},
    {"create_with_a_slash", create, "../X.TXT", not_found},
    {"create_a_device", create, "PRN", not_found},
    {"create_a_device_with_extension", create, "LPT1.TXT", not_found},
    {"create_with_a_bad_drive_letter", create, "1:X.TXT", not_found},
    {"open_plain", open, "IN.TXT", 0},
    {"open_in_the_parent", open, "..\\X.TXT", not_found},
    {"open_on_another_drive", open, "Z:IN.TXT", bad_drive},
    {"open_a_device", open, "CON", not_found},
    {"open_aux", open, "AUX", not_found},
    {"delete_in_the_parent", remove, "..\\X.TXT", not_found},
    {"delete_on_another_drive", remove, "D:IN.TXT", bad_drive},
    {"delete_a_device", remove, "NUL", not_found},
    {"delete_with_a_slash", remove, "../OUT.TXT", not_found},
};

INSTANTIATE_TEST_SUITE_P(Calls, HostileCall, testing::ValuesIn(call_cases), test::case_name);

// A link in the directory that points outside is not followed.
TEST_F(Hostile, F2DoesNotWriteThroughALinkOutside) {
  fs::create_symlink(parent_.path() / "OUT.TXT", dir_ / "T.TXT");
  auto pc = start(small_copy(), dir_);
  const auto result = cli::run_script(*pc, cli::parse_script("F2 O"));
  ASSERT_NE(result.outcome, cli::ShotResult::Outcome::crashed) << result.message;
  expect_parent_untouched();
}

}  // namespace
}  // namespace mirald::test
