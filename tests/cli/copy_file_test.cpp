/*
 * Runs load_copy on files made in a temporary directory: a good copy must come back byte for byte,
 * and a refused file must give a CopyFileError that names its path. RefusalCase holds a function
 * rather than a path, because the directory exists only once the test runs.
 */
#include "cli/copy_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/cli/made_copy.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {

using namespace mirald::cli;

namespace {

using test::PrintTo;

// Qualified, since the bare name would find this function, which takes no text.
std::string made_copy() { return test::made_copy("Bonjour\r\n"); }

TEST(LoadCopy, ReadsACopyWhole) {
  TempDir dir;
  std::string copy = made_copy();
  std::vector<std::uint8_t> bytes = load_copy(dir.write("TEST.COM", copy));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), copy);
}

struct RefusalCase {
  const char* name;
  std::function<std::filesystem::path(const TempDir&)> file;
  const char* message;  // "@" stands for the file's path
};

class LoadCopyRefuses : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(LoadCopyRefuses, NamingTheFile) {
  TempDir dir;
  std::filesystem::path file = GetParam().file(dir);
  try {
    load_copy(file);
    FAIL() << "accepted";
  } catch (const CopyFileError& error) {
    std::string message = error.what();
    std::string expected = GetParam().message;
    // Each message in the table needs an "@": without one, find gives npos and replace throws.
    // Only the start is compared, so more detail may follow on the same line.
    expected.replace(expected.find('@'), 1, file.string());
    EXPECT_TRUE(message.starts_with(expected)) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadCopyRefuses,
    ::testing::Values(RefusalCase{"Missing", [](const TempDir& d) { return d / "NONE.COM"; },
                                  "cannot read @: No such file or directory"},
                      RefusalCase{"Directory", [](const TempDir& d) { return d.path(); },
                                  "cannot read @: not a regular file"},
                      RefusalCase{"Empty", [](const TempDir& d) { return d.write("E.COM", ""); },
                                  "@: not a copy: too short"},
                      RefusalCase{"NoJump",
                                  [](const TempDir& d) {
                                    std::string copy = made_copy();
                                    // 0xEB is the short jump of the x86; the other bytes stay
                                    // good, so the jump alone is at fault.
                                    copy[0] = '\xEB';
                                    return d.write("J.COM", copy);
                                  },
                                  "@: not a copy: no near jump"},
                      RefusalCase{"Truncated",
                                  [](const TempDir& d) {
                                    // The first 768 bytes keep the opening jump, which leaves the
                                    // length as the reason.
                                    return d.write("T.COM", made_copy().substr(0, 0x300));
                                  },
                                  "@: not a copy: too short"}),
    case_name);

}  // namespace
}  // namespace mirald::test
