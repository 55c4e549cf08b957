/*
 * Makes INT 21h file calls (create, open, close, read, write, delete, seek) on a temporary host
 * directory and checks the returned registers and carry against what the directory then holds. A
 * test puts a name or data into the emulated segment, makes the call with DX pointing there, and
 * looks at the result through handles or straight through the host's file system. DosCalls owns
 * the services and lends out their file table and segment; the fixture adds a fresh directory and
 * one helper for each call. Tables of names, operations and handles drive the parameterised tests,
 * while the lifetime and read-only tests build their own DosCalls.
 */
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <vector>

#include "machine/dos/error.h"
#include "machine/dos/files.h"
#include "tests/machine/service_calls.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {
namespace {

using test::PrintTo;

namespace fs = std::filesystem;

// Names and data have their own places in the segment: named() clears 1000h to 10FFh, well below
// the buffer at 2000h, so setting up a name never spoils the data of a write.
constexpr std::uint16_t name_at = 0x1000;
constexpr std::uint16_t buffer_at = 0x2000;

// INT 21h calls through the PC's services.
struct DosCalls {
  explicit DosCalls(const fs::path& dir, bool read_only = false)
      : calls(ServicesOptions{.dir = dir, .read_only = read_only}) {}

  // A register that is not given goes in as zero, so no call inherits a value from the one before
  // it.
  Regs call(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    return calls.call(0x21, Regs{.ax = ax, .bx = bx, .cx = cx, .dx = dx});
  }

  ServiceCalls calls;
  // Both views are taken from `calls`, so it has to stay declared before them: members are
  // initialised in the order of their declaration.
  DosFiles& files = calls.services.dos.files;
  std::span<std::uint8_t> segment = calls.segment();
};

class DosFilesTest : public ::testing::Test {
 protected:
  // Declared before `dos`, so that the directory exists before the services open it and is removed
  // after they are gone.
  TempDir dir;
  DosCalls dos{dir.path()};
  DosFiles& files = dos.files;
  std::span<std::uint8_t> segment = dos.segment;

  Regs call(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    return dos.call(ax, bx, cx, dx);
  }
  // Clears 256 bytes before copying, which ends the name with a zero and wipes the tail of a
  // longer name used earlier. A name must therefore be shorter than 256 bytes. CX carries the
  // attributes when the call is a create.
  Regs named(std::uint16_t ax, std::string_view name, std::uint16_t cx = 0) {
    std::fill_n(segment.begin() + name_at, 256, 0);
    std::copy(name.begin(), name.end(), segment.begin() + name_at);
    return call(ax, 0, cx, name_at);
  }
  Regs create(std::string_view name, std::uint16_t attr = 0) { return named(0x3C00, name, attr); }
  // The access mode goes into AL beside 3Dh in AH: mode 2 makes AX 3D02h.
  Regs open(std::string_view name, std::uint8_t mode) {
    return named(static_cast<std::uint16_t>(0x3D00 | mode), name);
  }
  Regs remove(std::string_view name) { return named(0x4100, name); }
  Regs close(std::uint16_t handle) { return call(0x3E00, handle); }
  // Copies the text into the segment first, then makes the call. The index is cut to 16 bits, so a
  // text placed at FFFEh goes on at offset 0. The length is cut too, so a text must stay below 64
  // KiB; an empty one makes the call with CX = 0, which sets the file's end.
  Regs write(std::uint16_t handle, std::string_view text, std::uint16_t at = buffer_at) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      segment[static_cast<std::uint16_t>(at + i)] = static_cast<std::uint8_t>(text[i]);
    }
    return call(0x4000, handle, static_cast<std::uint16_t>(text.size()), at);
  }
  // Returns as many bytes as AX reports, which may be fewer than `count`. It is meant for reads
  // that should succeed: after a failed check it goes on and would take the error code for a
  // length. Tests of failing reads use call() instead.
  std::string read(std::uint16_t handle, std::uint16_t count, std::uint16_t at = buffer_at) {
    const Regs r = call(0x3F00, handle, count, at);
    EXPECT_FALSE(r.carry) << r.ax;
    std::string out;
    for (std::uint16_t i = 0; i < r.ax; ++i) {
      out.push_back(static_cast<char>(segment[static_cast<std::uint16_t>(at + i)]));
    }
    return out;
  }
  // The signed offset travels as two's complement in CX:DX: -2 becomes CX = FFFFh and DX = FFFEh.
  // The new position comes back in DX:AX.
  Regs seek(std::uint16_t handle, std::uint8_t origin, std::int32_t offset) {
    const auto u = static_cast<std::uint32_t>(offset);
    return call(static_cast<std::uint16_t>(0x4200 | origin), handle,
                static_cast<std::uint16_t>(u >> 16), static_cast<std::uint16_t>(u));
  }

  // Writes on the host directly, past the DOS calls, so a test can set up files the program did
  // not create, in whatever case it likes. The temporary stream closes at the end of the
  // statement, so the content is there for the next call.
  void put_file(const std::string& name, std::string_view content) {
    std::ofstream(dir.path() / name, std::ios::binary) << content;
  }
  // A missing file also gives an empty string, so comparing with "" does not show that the file
  // exists.
  std::string file(const std::string& name) {
    std::ifstream in(dir.path() / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Sorted because a directory iterator gives its entries in no set order.
  std::vector<std::string> listing() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path())) {
      names.push_back(e.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // For tests that need a handle and expect no error. A failure is recorded but does not stop the
  // test, and the value returned is then the error code.
  std::uint16_t created(std::string_view name) {
    const Regs r = create(name);
    EXPECT_FALSE(r.carry) << name << " " << r.ax;
    return r.ax;
  }
};

// One name as a program would give it, and its outcome. `host` is the name expected in the
// directory, without the drive prefix and with its case kept: "c:MiXeD.TxT" becomes "MiXeD.TxT".
struct NameCase {
  std::string_view path;
  std::uint16_t error;  // 0: accepted, and created under `host`
  std::string_view host = {};
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << quoted(c.path); }
std::string label(const NameCase& c) { return name_of_text(c.path); }

class DosFileNames : public DosFilesTest, public ::testing::WithParamInterface<NameCase> {};

// The name is resolved before the create, so an accepted one must give its path even though no
// such file exists yet. A refused one must give the same error for create, open and delete, and
// leave the directory empty.
TEST_P(DosFileNames, OnlyPlainNamesOnTheCurrentDriveReachTheDirectory) {
  const NameCase& c = GetParam();
  const auto resolved = files.resolve(std::string(c.path));
  const Regs r = create(c.path);
  if (c.error == 0) {
    ASSERT_FALSE(r.carry) << r.ax;
    ASSERT_TRUE(resolved);
    EXPECT_EQ(*resolved, dir.path() / c.host);
    EXPECT_EQ(listing(), std::vector<std::string>{std::string(c.host)});
  } else {
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, c.error);
    EXPECT_FALSE(resolved);
    EXPECT_TRUE(listing().empty());
    EXPECT_EQ(open(c.path, 0).ax, c.error);
    EXPECT_EQ(remove(c.path).ax, c.error);
  }
}

constexpr std::uint16_t refused = dos_error::path_not_found;
constexpr std::uint16_t other_drive = dos_error::invalid_drive;

// The cases sit on both sides of each limit. "12345678.123" is the longest form accepted, while
// "123456789" and "A.1234" are one character too long. Device names are refused with an extension
// or a drive as well ("CON.TXT", "C:PRN"), but "COM10", "LPT0.TXT" and "CONSOLE" only resemble
// them and pass. Another drive letter has an error of its own; "1:X" has no letter before the
// colon and counts as a bad path.
INSTANTIATE_TEST_SUITE_P(
    Table, DosFileNames,
    ::testing::Values(
        NameCase{"A", 0, "A"}, NameCase{"QUILO.EXE", 0, "QUILO.EXE"},
        NameCase{"readme.txt", 0, "readme.txt"}, NameCase{"C:X.Y", 0, "X.Y"},
        NameCase{"c:MiXeD.TxT", 0, "MiXeD.TxT"}, NameCase{"12345678.123", 0, "12345678.123"},
        NameCase{"!#$%&'(.)-@", 0, "!#$%&'(.)-@"}, NameCase{"^_`{}~.~", 0, "^_`{}~.~"},
        NameCase{"COM10", 0, "COM10"}, NameCase{"LPT0.TXT", 0, "LPT0.TXT"},
        NameCase{"CONSOLE", 0, "CONSOLE"}, NameCase{"CLOCK", 0, "CLOCK"}, NameCase{"", refused},
        NameCase{"C:", refused}, NameCase{"123456789", refused}, NameCase{"A.1234", refused},
        NameCase{"A.", refused}, NameCase{".A", refused}, NameCase{".", refused},
        NameCase{"..", refused}, NameCase{"../X", refused}, NameCase{"..\\X", refused},
        NameCase{"A/B", refused}, NameCase{"A\\B", refused}, NameCase{"\\X", refused},
        NameCase{"C:\\X", refused}, NameCase{"/etc/passwd", refused}, NameCase{"A B", refused},
        NameCase{" A", refused}, NameCase{"A\tB", refused}, NameCase{"A\x01", refused},
        NameCase{"A\x7F", refused}, NameCase{"\x82T\xE9", refused}, NameCase{"A*", refused},
        NameCase{"A?", refused}, NameCase{"A.B.C", refused}, NameCase{"A+B", refused},
        NameCase{"A=B", refused}, NameCase{"A,B", refused}, NameCase{"A;B", refused},
        NameCase{"A[B]", refused}, NameCase{"A|B", refused}, NameCase{"A<B", refused},
        NameCase{"A\"B", refused}, NameCase{"AB:C", refused}, NameCase{"C:C:X", refused},
        NameCase{"1:X", refused}, NameCase{"::X", refused}, NameCase{"D:X", other_drive},
        NameCase{"d:X", other_drive}, NameCase{"A:README", other_drive}, NameCase{"CON", refused},
        NameCase{"con", refused}, NameCase{"CON.TXT", refused}, NameCase{"PRN", refused},
        NameCase{"NUL.X", refused}, NameCase{"AUX", refused}, NameCase{"CLOCK$", refused},
        NameCase{"COM1", refused}, NameCase{"com9.txt", refused}, NameCase{"LPT1", refused},
        NameCase{"LPT9.DOC", refused}, NameCase{"C:PRN", refused}),
    label_name);

TEST_F(DosFilesTest, NamesMatchExistingFilesWhateverTheirCase) {
  put_file("Readme.Txt", "old text");
  EXPECT_EQ(*files.resolve("README.TXT"), dir.path() / "Readme.Txt");
  const std::uint16_t h = open("readme.txt", 0).ax;
  EXPECT_EQ(read(h, 100), "old text");
  close(h);
  // Creating over a file whose name differs only in case must empty that file and keep its
  // spelling, not put a second one beside it on a host that tells cases apart.
  const std::uint16_t w = created("README.TXT");
  write(w, "new");
  close(w);
  EXPECT_EQ(listing(), std::vector<std::string>{"Readme.Txt"});
  EXPECT_EQ(file("Readme.Txt"), "new");
  EXPECT_FALSE(remove("rEaDmE.tXt").carry);
  EXPECT_TRUE(listing().empty());
}

// Needs a host file system that tells cases apart, as otherwise the second put_file would
// overwrite the first.
TEST_F(DosFilesTest, AnExactSpellingWinsOverOtherCases) {
  put_file("abc", "lower");
  put_file("ABC", "upper");
  const std::uint16_t h = open("ABC", 0).ax;
  EXPECT_EQ(read(h, 10), "upper");
}

// A well-formed name without a file answers differently from a malformed one, which gets
// path_not_found.
TEST_F(DosFilesTest, MissingFilesAreNotFound) {
  EXPECT_EQ(open("NONE.TXT", 0).ax, dos_error::file_not_found);
  EXPECT_TRUE(open("NONE.TXT", 0).carry);
  EXPECT_EQ(remove("NONE.TXT").ax, dos_error::file_not_found);
}

// What a name that is not a plain file of the directory answers.
enum class Op { read, write, create, remove };

struct EscapeCase {
  const char* name;
  Op op;
};

// Runs each test once for every operation. `outside` is a second directory that the services are
// not given, so a change in it means that a call got out of its own.
class DosFileEscapes : public DosFilesTest, public ::testing::WithParamInterface<EscapeCase> {
 protected:
  TempDir outside;
  // For Op::write the open itself must be refused; no bytes are ever sent.
  Regs attempt(std::string_view name) {
    switch (GetParam().op) {
      case Op::read:
        return open(name, 0);
      case Op::write:
        return open(name, 2);
      case Op::create:
        return create(name);
      case Op::remove:
        return remove(name);
    }
    return {};
  }
};

TEST_P(DosFileEscapes, SymlinksAndDirectoriesAreDenied) {
  const fs::path secret = outside.path() / "secret";
  std::ofstream(secret) << "keep";
  fs::create_symlink(secret, dir.path() / "LINK.TXT");
  fs::create_symlink(outside.path(), dir.path() / "OUT");
  // The target does not exist, so a create that followed the link would make "absent" in the other
  // directory; the check on that path below would show it.
  fs::create_symlink(outside.path() / "absent", dir.path() / "DANGLING");
  fs::create_directory(dir.path() / "SUB");
  for (std::string_view name : {"LINK.TXT", "link.txt", "OUT", "DANGLING", "SUB"}) {
    const Regs r = attempt(name);
    EXPECT_TRUE(r.carry) << name;
    EXPECT_EQ(r.ax, dos_error::access_denied) << name;
  }
  // A refused call must not keep a handle, or repeated attempts would use up the table.
  EXPECT_EQ(files.open_count(), 0u);
  EXPECT_EQ(TempDir::read(secret), "keep");
  // The link itself must survive too: a delete may not even remove the entry from the directory.
  EXPECT_TRUE(fs::is_symlink(dir.path() / "LINK.TXT"));
  EXPECT_FALSE(fs::exists(outside.path() / "absent"));
  EXPECT_TRUE(fs::is_directory(dir.path() / "SUB"));
}

// To the host a hard link is an ordinary regular file, so its type does not give it away as a
// symlink's does; what sets it apart is a link count above one. The count must still be 2 at the
// end, which shows that neither name was removed.
TEST_P(DosFileEscapes, AHardLinkToAFileOutsideIsDeniedAndLeftUntouched) {
  const fs::path secret = outside.path() / "secret";
  std::ofstream(secret) << "keep";
  fs::create_hard_link(secret, dir.path() / "HARD.TXT");
  for (std::string_view name : {"HARD.TXT", "hard.txt"}) {
    const Regs r = attempt(name);
    EXPECT_TRUE(r.carry) << name;
    EXPECT_EQ(r.ax, dos_error::access_denied) << name;
  }
  EXPECT_EQ(files.open_count(), 0u);
  EXPECT_EQ(TempDir::read(secret), "keep");
  EXPECT_EQ(fs::hard_link_count(secret), 2u);
}

// POSIX lets a file without write permission be deleted, since that depends on the directory's
// permissions. The refusal expected for the delete is thus DOS's rule for read-only files, not
// something the host enforces.
TEST_P(DosFileEscapes, AReadOnlyFileIsOnlyRead) {
  put_file("LOCKED.TXT", "keep");
  fs::permissions(dir.path() / "LOCKED.TXT", fs::perms::owner_read | fs::perms::group_read);
  const Regs r = attempt("LOCKED.TXT");
  if (GetParam().op == Op::read) {
    EXPECT_FALSE(r.carry);
    EXPECT_EQ(read(r.ax, 10), "keep");
  } else {
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, dos_error::access_denied);
    EXPECT_EQ(files.open_count(), 0u);
  }
  EXPECT_EQ(file("LOCKED.TXT"), "keep");
}

INSTANTIATE_TEST_SUITE_P(Operations, DosFileEscapes,
                         ::testing::Values(EscapeCase{"Read", Op::read},
                                           EscapeCase{"Write", Op::write},
                                           EscapeCase{"Create", Op::create},
                                           EscapeCase{"Delete", Op::remove}),
                         [](const auto& info) { return info.param.name; });

TEST_F(DosFilesTest, SymlinksAreReadOnlyWhenTheTargetIsReadableToo) {
  // A symlink is never followed, even for reading a harmless target.
  put_file("REAL.TXT", "x");
  // The target is relative and lies in the same directory, so the link leads nowhere outside; it
  // is denied all the same.
  fs::create_symlink("REAL.TXT", dir.path() / "ALIAS.TXT");
  EXPECT_EQ(open("ALIAS.TXT", 0).ax, dos_error::access_denied);
}

// Attribute 01h is read-only. It binds later calls, not the handle that the create returns: that
// one writes its three bytes, and after the close both an open for writing and a new create are
// denied.
TEST_F(DosFilesTest, CreatingWithTheReadOnlyAttributeStillLetsThatHandleWrite) {
  const Regs r = create("RO.TXT", 0x01);
  ASSERT_FALSE(r.carry);
  EXPECT_EQ(write(r.ax, "abc").ax, 3);
  close(r.ax);
  EXPECT_EQ(file("RO.TXT"), "abc");
  EXPECT_EQ(open("RO.TXT", 1).ax, dos_error::access_denied);
  EXPECT_EQ(create("RO.TXT").ax, dos_error::access_denied);
}

TEST_F(DosFilesTest, CreateTruncatesAnExistingFile) {
  put_file("DATA.BIN", "0123456789");
  const std::uint16_t h = created("DATA.BIN");
  // The read succeeds and finds nothing, which also shows that a created handle may read as well
  // as write.
  EXPECT_EQ(read(h, 100), "");
  close(h);
  EXPECT_EQ(file("DATA.BIN"), "");
}

// Under DOS, handles 0 to 4 are the standard devices, so files begin at 5. The lowest free number
// is given out next: after 6 is closed, opening A again takes 6. A is then open twice, as 5 and 6,
// and with C at 7 the count is 3, since it counts handles and not files.
TEST_F(DosFilesTest, HandlesStartAtFiveAndAreReused) {
  EXPECT_EQ(created("A"), 5);
  EXPECT_EQ(created("B"), 6);
  EXPECT_EQ(created("C"), 7);
  EXPECT_FALSE(close(6).carry);
  EXPECT_EQ(open("A", 0).ax, 6);
  EXPECT_EQ(files.open_count(), 3u);
}

// Fifteen files take handles 5 to 19, which with the five standard ones makes the 20 of DOS's
// usual table. Create and open both fail when it is full, and closing 9 makes exactly that number
// available again.
TEST_F(DosFilesTest, AtMostFifteenFilesAreOpen) {
  for (int i = 0; i < 15; ++i) created("F" + std::to_string(i));
  const Regs more = create("MORE");
  EXPECT_TRUE(more.carry);
  EXPECT_EQ(more.ax, dos_error::too_many_open_files);
  put_file("OLD", "");
  EXPECT_EQ(open("OLD", 0).ax, dos_error::too_many_open_files);
  close(9);
  EXPECT_EQ(created("MORE"), 9);
}

struct BadHandleCase {
  const char* name;
  std::uint16_t ax;
};

class DosFileBadHandles : public DosFilesTest,
                          public ::testing::WithParamInterface<BadHandleCase> {};

// The handles tried are three below the first file's, one that was valid until just now, and the
// largest possible value.
TEST_P(DosFileBadHandles, AnswerInvalidHandle) {
  const std::uint16_t h = created("X");
  close(h);
  for (std::uint16_t handle :
       {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{4}, h, std::uint16_t{0xFFFF}}) {
    const Regs r = call(GetParam().ax, handle, 1, buffer_at);
    EXPECT_TRUE(r.carry) << handle;
    EXPECT_EQ(r.ax, dos_error::invalid_handle) << handle;
  }
}

INSTANTIATE_TEST_SUITE_P(Calls, DosFileBadHandles,
                         ::testing::Values(BadHandleCase{"Close", 0x3E00},
                                           BadHandleCase{"Read", 0x3F00},
                                           BadHandleCase{"Write", 0x4000},
                                           BadHandleCase{"Seek", 0x4200}),
                         [](const auto& info) { return info.param.name; });

// Three handles are open on one file, each with its own pointer and rights. The "x" written
// through `w` lands at offset 0, and `rw`, still at the start, reads "xbc", so a write must be
// visible to the other handles at once.
TEST_F(DosFilesTest, AccessModesBindTheHandle) {
  put_file("F", "abc");
  const std::uint16_t r = open("F", 0).ax;
  EXPECT_EQ(write(r, "x").ax, dos_error::access_denied);
  const std::uint16_t w = open("F", 1).ax;
  EXPECT_TRUE(call(0x3F00, w, 1, buffer_at).carry);
  EXPECT_EQ(write(w, "x").ax, 1);
  const std::uint16_t rw = open("F", 0x40 | 2).ax;  // sharing bits are ignored
  EXPECT_EQ(read(rw, 3), "xbc");
  for (std::uint8_t mode : {3, 4, 7}) {
    const Regs bad = open("F", mode);
    EXPECT_TRUE(bad.carry);
    EXPECT_EQ(bad.ax, dos_error::invalid_access) << int(mode);
  }
}

// The ten digits leave the pointer at 10. From 3, "ab" replaces "34" and moves it to 5; two before
// the end is 8; reading "89" brings it back to 10, and four less is 6. The last seek, to 12345h,
// comes back as DX = 1 and AX = 2345h, and since nothing is written there the file keeps its ten
// bytes.
TEST_F(DosFilesTest, SeekMovesThePointerForReadsAndWrites) {
  const std::uint16_t h = created("S");
  write(h, "0123456789");
  Regs r = seek(h, 0, 3);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.ax, 3);
  EXPECT_EQ(r.dx, 0);
  write(h, "ab");
  r = seek(h, 1, 0);
  EXPECT_EQ(r.ax, 5);
  r = seek(h, 2, -2);
  EXPECT_EQ(r.ax, 8);
  EXPECT_EQ(read(h, 10), "89");
  r = seek(h, 1, -4);
  EXPECT_EQ(r.ax, 6);
  r = seek(h, 0, 0x12345);
  EXPECT_EQ(r.dx, 1);
  EXPECT_EQ(r.ax, 0x2345);
  close(h);
  EXPECT_EQ(file("S"), "012ab56789");
}

// With four bytes in the file, -5 from the end would be position -1. A refused seek must leave the
// pointer where it was, so the last check still finds it at 4.
TEST_F(DosFilesTest, SeekRejectsABadOriginOrANegativePosition) {
  const std::uint16_t h = created("S");
  write(h, "0123");
  for (const auto& [origin, offset] :
       {std::pair{3, 0}, std::pair{0xFF, 0}, std::pair{0, -1}, std::pair{2, -5}}) {
    const Regs r = seek(h, static_cast<std::uint8_t>(origin), offset);
    EXPECT_TRUE(r.carry) << origin << " " << offset;
    EXPECT_EQ(r.ax, dos_error::invalid_function);
  }
  EXPECT_EQ(seek(h, 1, 0).ax, 4);
}

// A write with CX = 0 is not a no-op: it sets the file's end at the pointer, here at 4.
TEST_F(DosFilesTest, AWriteOfNoBytesCutsTheFileAtThePointer) {
  const std::uint16_t h = created("T");
  write(h, "0123456789");
  seek(h, 0, 4);
  const Regs r = write(h, "");
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.ax, 0);
  close(h);
  EXPECT_EQ(file("T"), "0123");
}

// The end of the file is no error: read() also checks that carry is clear, so the last call must
// succeed with AX = 0.
TEST_F(DosFilesTest, ReadsStopAtTheEndOfTheFile) {
  put_file("R", "abc");
  const std::uint16_t h = open("R", 0).ax;
  EXPECT_EQ(read(h, 2), "ab");
  EXPECT_EQ(read(h, 2), "c");
  EXPECT_EQ(read(h, 2), "");
}

// Four bytes from FFFEh lie at FFFEh, FFFFh, 0 and 1 of the same segment. The segment is cleared
// between write and read, so that the letters found afterwards can only come from the file.
TEST_F(DosFilesTest, BuffersWrapInsideTheSegment) {
  const std::uint16_t h = created("W");
  EXPECT_EQ(write(h, "wxyz", 0xFFFE).ax, 4);
  seek(h, 0, 0);
  std::fill(segment.begin(), segment.end(), 0);
  EXPECT_EQ(call(0x3F00, h, 4, 0xFFFE).ax, 4);
  EXPECT_EQ(segment[0xFFFE], 'w');
  EXPECT_EQ(segment[0xFFFF], 'x');
  EXPECT_EQ(segment[0], 'y');
  EXPECT_EQ(segment[1], 'z');
  close(h);
  EXPECT_EQ(file("W"), "wxyz");
}

// With the segment full of "A", the name at FFF8h reaches the segment's end without a zero and the
// one at 1000h runs on past its limit; both are refused. Once the last byte is zero, the name at
// FFFBh takes FFFBh to FFFEh, four letters, and is accepted.
TEST_F(DosFilesTest, ANameMustEndWithinItsLimitAndTheSegment) {
  std::fill(segment.begin(), segment.end(), 'A');
  EXPECT_EQ(call(0x3C00, 0, 0, 0xFFF8).ax, dos_error::path_not_found);
  EXPECT_EQ(call(0x3C00, 0, 0, name_at).ax, dos_error::path_not_found);
  segment[0xFFFF] = 0;
  const Regs r = call(0x3C00, 0, 0, 0xFFFB);
  EXPECT_FALSE(r.carry) << r.ax;
  EXPECT_EQ(listing(), std::vector<std::string>{"AAAA"});
}

// fail_creates() makes creates fail on demand. The name must not stay behind as an empty file, and
// must be usable once the switch is off.
TEST_F(DosFilesTest, AFailingCreateLeavesNoFile) {
  files.fail_creates(true);
  const Regs r = create("NEW.TXT");
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, dos_error::access_denied);
  EXPECT_TRUE(listing().empty());
  files.fail_creates(false);
  EXPECT_FALSE(create("NEW.TXT").carry);
}

// The failed write must not move the pointer either: "de" then lands at offset 0, and the file
// holds just those two bytes.
TEST_F(DosFilesTest, FailingWritesAreDeniedAndWriteNothing) {
  const std::uint16_t h = created("F");
  files.fail_writes(true);
  const Regs r = write(h, "abc");
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, dos_error::access_denied);
  files.fail_writes(false);
  EXPECT_EQ(write(h, "de").ax, 2);
  close(h);
  EXPECT_EQ(file("F"), "de");
}

constexpr std::uintmax_t block = DosFiles::block;

TEST_F(DosFilesTest, AFullDiskGivesAShortWriteAndThenNothing) {
  // The six bytes in each file already take a whole block, so after the first two writes nothing
  // is free. A can still grow inside its own block, by block - 6 bytes.
  files.disk_space(4 * block);  // two entries and a block of bytes each
  const std::uint16_t a = created("A");
  const std::uint16_t b = created("B");
  EXPECT_EQ(write(a, "123456").ax, 6);
  EXPECT_EQ(write(b, "abcdef").ax, 6);
  // A fills its block and no more.
  Regs r = write(a, std::string(5000, 'x'));
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.ax, block - 6);
  r = write(a, "xyz");
  // A full disk shows as a short count with carry clear, down to 0, and not as an error.
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.ax, 0);
  // No block is left for another file's entry.
  r = create("C");
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, dos_error::access_denied);
  close(a);
  close(b);
  EXPECT_EQ(fs::file_size(dir.path() / "A"), block);
  EXPECT_EQ(file("B"), "abcdef");
  EXPECT_EQ(listing(), (std::vector<std::string>{"A", "B"}));
}

// The disk's free space as the files take it, in whole blocks: what they
// grow by, over a seek's gap too, counts; rewriting in place, cutting and
// deleting give space back.
TEST_F(DosFilesTest, FilesGrowOnlyByTheFreeSpace) {
  // OLD's own block is there already and does not count against the free one. The first write
  // replaces it in place; the second needs block + 10 bytes more but gets one block, and then
  // nothing is left.
  put_file("OLD", std::string(block, 'o'));
  files.disk_space(block);
  std::uint16_t h = open("OLD", 2).ax;
  EXPECT_EQ(write(h, std::string(block, 'a')).ax, block);  // in place: nothing grows
  EXPECT_EQ(write(h, std::string(block + 10, 'b')).ax, block);
  EXPECT_EQ(write(h, "x").ax, 0);
  close(h);
  EXPECT_EQ(file("OLD"), std::string(block, 'a') + std::string(block, 'b'));

  h = created("OLD");  // its two blocks are free again
  // Two blocks are free here. The gap before the pointer takes one of them, so one block of the
  // two asked for is written.
  EXPECT_FALSE(seek(h, 0, block).carry);
  EXPECT_EQ(write(h, std::string(2 * block, 'c')).ax, block);
  EXPECT_EQ(fs::file_size(dir.path() / "OLD"), 2 * block);
  EXPECT_FALSE(seek(h, 0, 4).carry);
  EXPECT_FALSE(write(h, "").carry);  // cut to 4 bytes: a block free
  close(h);
  EXPECT_FALSE(remove("OLD").carry);  // and its block and its entry
  h = created("NEW");
  // Cutting left one block free; the delete gave back OLD's last block and its entry, which makes
  // three. NEW's entry takes one, so two blocks of bytes fit.
  EXPECT_EQ(write(h, std::string(3 * block, 'n')).ax, 2 * block);
  close(h);
}

TEST_F(DosFilesTest, ASeekFarPastTheEndGrowsNothing) {
  // One block goes to FAR's entry, which leaves one for its bytes.
  files.disk_space(2 * block);
  const std::uint16_t h = created("FAR");
  // The pointer goes anywhere, as under DOS; the disk is used only by a write.
  Regs r = seek(h, 0, 0x7FFF0000);
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.dx, 0x7FFF);
  r = write(h, "x");
  EXPECT_FALSE(r.carry);
  EXPECT_EQ(r.ax, 0);
  r = write(h, "");  // a write of no bytes would set the end there
  EXPECT_TRUE(r.carry);
  // Setting the end fails with an error where a write of bytes reports a count of 0: with CX = 0 a
  // count could not tell failure from success.
  EXPECT_EQ(r.ax, dos_error::disk_full);
  EXPECT_EQ(fs::file_size(dir.path() / "FAR"), 0u);
  // An end at exactly one block fits and uses up the space, so the single byte after it is refused
  // with a count of 0.
  seek(h, 0, block);
  EXPECT_FALSE(write(h, "").carry);
  EXPECT_EQ(fs::file_size(dir.path() / "FAR"), block);
  EXPECT_EQ(write(h, "x").ax, 0);
  close(h);
}

// A FIFO in the directory is never opened: a writer waiting on it stays
// waiting instead of being let go into a write that kills it.
TEST_F(DosFilesTest, AFifoIsRefusedWithoutReleasingItsWriter) {
  const auto fifo = dir.path() / "PIPE";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for writing blocks until some process opens it for reading. The child waits
  // there, and would be let go by even a brief open for reading from the calls below. It leaves
  // through _exit so that it does not run the test's own clean-up, such as removing the directory.
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    ::open(fifo.c_str(), O_WRONLY);  // waits for a reader
    ::_exit(0);
  }
  for (const std::uint8_t mode : {0, 1, 2}) {
    const Regs r = open("PIPE", mode);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.ax, dos_error::access_denied);
  }
  EXPECT_TRUE(create("PIPE").carry);
  ::usleep(100'000);
  int status = 0;
  // With WNOHANG, waitpid gives 0 while the child is still running; had it been released, it would
  // have exited and its pid would come back. The pause before gives it time to do so. The child is
  // then killed and reaped, so that none is left behind.
  EXPECT_EQ(::waitpid(writer, &status, WNOHANG), 0) << "the writer was released";
  ::kill(writer, SIGKILL);
  ::waitpid(writer, &status, 0);
}

// POSIX would let an open file be unlinked, so this refusal has to come from the file table, and
// it must hold when the name is given in another case.
TEST_F(DosFilesTest, AnOpenFileCannotBeDeleted) {
  const std::uint16_t h = created("BUSY");
  write(h, "data");
  const Regs r = remove("busy");
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(r.ax, dos_error::access_denied);
  close(h);
  EXPECT_FALSE(remove("busy").carry);
  EXPECT_TRUE(listing().empty());
}

TEST_F(DosFilesTest, DeleteRemovesOnlyThatFile) {
  put_file("ONE", "1");
  put_file("TWO", "2");
  EXPECT_FALSE(remove("one").carry);
  EXPECT_EQ(listing(), std::vector<std::string>{"TWO"});
}

// Linux only, through /proc. The iterator's own descriptor is counted too, but equally in each
// call, so two counts can be compared.
int open_descriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// The inner block ends the services while three handles are still open, and their descriptors must
// go with them. Creating the same name three times gives three handles. No zero is written after
// the name, so this relies on a new segment being zero there.
TEST(DosFilesLifetime, ClosesEverythingAtTheEnd) {
  TempDir dir;
  const int before = open_descriptors();
  {
    DosCalls dos(dir.path());
    const std::string name = "KEPT.TXT";
    std::copy(name.begin(), name.end(), dos.segment.begin() + name_at);
    for (int i = 0; i < 3; ++i) ASSERT_FALSE(dos.call(0x3C00, 0, 0, name_at).carry);
    EXPECT_EQ(dos.files.open_count(), 3u);
  }
  EXPECT_EQ(open_descriptors(), before);
}

// The failure shows when the object is built, as an exception, and not later as an error of each
// call.
TEST(DosFilesLifetime, RefusesADirectoryThatCannotBeOpened) {
  TempDir dir;
  EXPECT_THROW(DosFiles(dir.path() / "absent", 'C'), std::system_error);
}

// A directory given read-only: reading as before, and every change answered
// as on a write-protected disk, with nothing touched.
TEST(DosFilesReadOnly, ReadsButChangesNothing) {
  TempDir dir;
  std::ofstream(dir.path() / "NOTES.COM", std::ios::binary) << "program";
  DosCalls dos(dir.path(), true);
  // Does what the fixture's named() does, since this test builds its own read-only DosCalls
  // without the fixture.
  const auto named = [&](std::uint16_t ax, std::string_view name) {
    std::fill_n(dos.segment.begin() + name_at, 256, 0);
    std::copy(name.begin(), name.end(), dos.segment.begin() + name_at);
    return dos.call(ax, 0, 0, name_at);
  };
  const Regs reading = named(0x3D00, "NOTES.COM");
  EXPECT_FALSE(reading.carry);
  // The changes tried are creating a new file, creating over the existing one, opening it to write
  // and to read and write, and deleting it.
  for (const auto& [ax, name] : {std::pair{std::uint16_t{0x3C00}, "NOTES.TXT"},
                                 {0x3C00, "NOTES.COM"},
                                 {0x3D01, "NOTES.COM"},
                                 {0x3D02, "NOTES.COM"},
                                 {0x4100, "NOTES.COM"}}) {
    const Regs r = named(ax, name);
    EXPECT_TRUE(r.carry) << std::hex << ax << " " << name;
    EXPECT_EQ(r.ax, dos_error::access_denied) << std::hex << ax << " " << name;
  }
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename());
  // One name means that NOTES.TXT was not made and NOTES.COM not deleted; the content checked
  // below shows that the create over it did not empty it.
  EXPECT_EQ(names, std::vector<std::string>{"NOTES.COM"});
  std::ifstream in(dir.path() / "NOTES.COM", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "program");
}

}  // namespace
}  // namespace mirald::test
