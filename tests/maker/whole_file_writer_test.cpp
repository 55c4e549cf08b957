/*
 * Writes real files with write_whole_file in a temporary directory, then checks the bytes, the
 * mode and the directory listing. Failures come in two kinds: a path that cannot be written, from
 * a table of places, and a write that stops midway, through a file size limit or a tiny tmpfs. The
 * umask, the size limit and the SIGXFSZ handler belong to the whole process, so the tests that
 * change them put them back before they check the result.
 */
#include "maker/whole_file_writer.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>

#include "maker/make_error.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {

using namespace mirald::maker;

namespace {

using test::PrintTo;

// The zero byte in the middle and 0xFF would show any handling as text. Six bytes are also more
// than the size limit of 4 set further down.
const std::vector<std::uint8_t> content = {'M', 'Z', 0, 1, 2, 0xFF};

class WholeFileWriter : public testing::Test {
 protected:
  TempDir dir;
};

TEST_F(WholeFileWriter, WritesTheBytesAndNothingElse) {
  write_whole_file(dir / "A.COM", content);
  EXPECT_EQ(file_bytes(dir / "A.COM"), content);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"A.COM"});
}

TEST_F(WholeFileWriter, ReplacesAnExistingFile) {
  // Longer than the six new bytes: writing over it without cutting it off would leave 94 of the
  // x's behind.
  test::write_file(dir / "A.COM", std::string(100, 'x'));
  write_whole_file(dir / "A.COM", content);
  EXPECT_EQ(file_bytes(dir / "A.COM"), content);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"A.COM"});
}

TEST_F(WholeFileWriter, GivesTheModeOfANewFile) {
  // A fixed umask makes the result independent of whoever runs the tests: 0666 without 022 is
  // 0644.
  const mode_t old = umask(022);
  write_whole_file(dir / "A.COM", content);
  umask(old);
  struct stat st {};
  ASSERT_EQ(stat((dir / "A.COM").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// A replaced file keeps its permissions whatever the umask: a private file
// does not become readable by others.
TEST_F(WholeFileWriter, KeepsTheModeOfTheFileItReplaces) {
  // 0444 comes last, so that no later round has to write its old content over a read-only file.
  for (const mode_t mode : {0600, 0640, 0755, 0444}) {
    test::write_file(dir / "A.COM", std::string(10, 'x'));
    ASSERT_EQ(chmod((dir / "A.COM").c_str(), mode), 0);
    const mode_t old = umask(022);
    write_whole_file(dir / "A.COM", content);
    umask(old);
    struct stat st {};
    ASSERT_EQ(stat((dir / "A.COM").c_str(), &st), 0);
    // 07777 takes in the setuid, setgid and sticky bits, which must stay clear too.
    EXPECT_EQ(st.st_mode & 07777, mode);
    EXPECT_EQ(file_bytes(dir / "A.COM"), content);
  }
}

struct Failure {
  const char* name;
  // Makes the place to write under `dir` and returns the path to write.
  std::function<std::filesystem::path(const TempDir&)> place;
  const char* reason;
};

class FailedWrite : public testing::TestWithParam<Failure> {
 protected:
  TempDir dir;
};

// Each failure says why and leaves the directory as it was, with no
// temporary file.
TEST_P(FailedWrite, LeavesNothingBehind) {
  const std::filesystem::path path = GetParam().place(dir);
  // Listed after place() has run, so that what the case itself creates does not count as a
  // leftover.
  const auto before = dir.entries();
  try {
    write_whole_file(path, content);
    FAIL() << "wrote " << path;
  } catch (const MakeError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find(path.string()), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
  }
  EXPECT_EQ(dir.entries(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Places, FailedWrite,
    testing::Values(
        Failure{"ParentIsAFile",
                [](const TempDir& d) {
                  test::write_file(d / "file", "x");
                  return d / "file" / "A.COM";
                },
                "Not a directory"},
        Failure{"NoSuchDirectory", [](const TempDir& d) { return d / "none" / "A.COM"; },
                "No such file or directory"},
        Failure{"PathIsADirectory",
                [](const TempDir& d) {
                  // The file inside keeps the directory from being removed as an empty one could
                  // be.
                  std::filesystem::create_directory(d / "A.COM");
                  test::write_file(d / "A.COM" / "inside", "x");
                  return d / "A.COM";
                },
                "directory"},
        Failure{"Proc", [](const TempDir&) { return std::filesystem::path("/proc/A.COM"); }, ""}),
    case_name);

// A file size limit makes the write itself fail, as a full disk does.
TEST_F(WholeFileWriter, RemovesThePartialFileWhenAWriteFails) {
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Past the limit the kernel sends SIGXFSZ, which ends the process by default; with it ignored,
  // the write returns EFBIG instead.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // The three old bytes still fit, the six new ones do not. The hard limit stays, so the soft one
  // can be raised again without privileges.
  small.rlim_cur = 4;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  test::write_file(dir / "A.COM", "old");
  std::string message;
  try {
    write_whole_file(dir / "A.COM", content);
  } catch (const MakeError& e) {
    message = e.what();
  }
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_NE(message.find("File too large"), std::string::npos) << message;
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"A.COM"});
  EXPECT_EQ(file_bytes(dir / "A.COM"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
}

// A real full disk: a small tmpfs, where mounting is allowed.
TEST_F(WholeFileWriter, RemovesThePartialFileWhenTheDiskIsFull) {
  const auto mount_point = dir / "full";
  std::filesystem::create_directory(mount_point);
  if (mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=8k") != 0)
    GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
  std::string message;
  try {
    write_whole_file(mount_point / "A.COM", std::vector<std::uint8_t>(64 * 1024, 'x'));
  } catch (const MakeError& e) {
    message = e.what();
  }
  // Looked at while mounted: after the unmount the path shows the empty directory underneath, and
  // the check would pass whatever was left.
  const bool empty = std::filesystem::is_empty(mount_point);
  umount2(mount_point.c_str(), MNT_DETACH);
  EXPECT_NE(message.find("No space left on device"), std::string::npos) << message;
  EXPECT_TRUE(empty);
}

}  // namespace
}  // namespace mirald::test
