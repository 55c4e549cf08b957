// Copies that try to fill the host's disk through the emulated one: the
// files together never take more than the disk's free space in blocks,
// however large or however many they are.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/machine/pc_harness.h"

namespace mirald::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t name_at = 0x5000;
constexpr std::uintmax_t space = 1 << 20;
constexpr std::uintmax_t kept_size = 200'000;  // a file the directory already holds

struct DiskUse {
  std::uintmax_t bytes = 0;   // the files' sizes
  std::uintmax_t blocks = 0;  // what the host's disk gives them
};

DiskUse disk_use(const fs::path& dir) {
  DiskUse use;
  for (const auto& entry : fs::directory_iterator(dir)) {
    struct stat st;
    if (::lstat(entry.path().c_str(), &st) != 0) continue;
    use.bytes += static_cast<std::uintmax_t>(st.st_size);
    use.blocks += static_cast<std::uintmax_t>(st.st_blocks) * 512;
  }
  return use;
}

// Creates FILL.BIN, moves its pointer to `seek_to`, then writes FFFFh bytes
// and sets the file's end at the pointer, in a loop that never ends.
Code filling_copy(std::uint32_t seek_to) {
  Code code;
  code.string(name_at, "FILL.BIN");
  code.mov(R16::ax, 0x3C00).mov(R16::cx, 0).mov(R16::dx, name_at).interrupt(0x21);
  code.bytes({0x89, 0xC3});  // mov bx, ax
  code.mov(R16::ax, 0x4200)
      .mov(R16::cx, static_cast<std::uint16_t>(seek_to >> 16))
      .mov(R16::dx, static_cast<std::uint16_t>(seek_to))
      .interrupt(0x21);
  const std::uint16_t loop = code.here();
  code.mov(R16::ax, 0x4000).mov(R16::cx, 0xFFFF).mov(R16::dx, 0).interrupt(0x21);
  code.mov(R16::ax, 0x4000).mov(R16::cx, 0).interrupt(0x21);  // and set the end there
  return code.jump(loop);
}

struct FillCase {
  const char* name;
  std::uint32_t seek_to;
  std::uintmax_t size;  // what FILL.BIN comes to
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

class DosDisk : public PcHarness, public ::testing::WithParamInterface<FillCase> {};

TEST_P(DosDisk, ACopyWritingWithoutEndStaysWithinTheDiskSpace) {
  std::ofstream(dir.path() / "KEPT.TXT", std::ios::binary) << std::string(kept_size, 'k');
  const DiskUse before = disk_use(dir.path());
  PcOptions o = options();
  o.disk_space = space;
  auto pc = load(filling_copy(GetParam().seek_to), o);
  ASSERT_EQ(pc->run(200'000), Stop::slice) << pc->crash_message();
  const DiskUse after = disk_use(dir.path());
  EXPECT_LE(after.bytes, before.bytes + space);
  EXPECT_LE(after.blocks, before.blocks + space + 64 * 1024);
  EXPECT_EQ(fs::file_size(dir.path() / "FILL.BIN"), GetParam().size);
  EXPECT_EQ(fs::file_size(dir.path() / "KEPT.TXT"), kept_size);
}

INSTANTIATE_TEST_SUITE_P(Seeks, DosDisk,
                         // The file's entry takes a block of the space.
                         ::testing::Values(FillCase{"FromTheStart", 0, space - DosFiles::block},
                                           FillCase{"PastTheSpace", 0x7FFF0000, 0},
                                           FillCase{"JustBeforeTheEnd",
                                                    space - DosFiles::block - 10,
                                                    space - DosFiles::block}),
                         [](const auto& info) { return info.param.name; });

TEST_F(DosDisk, TheDefaultSpaceIsThirtyTwoMebibytes) {
  auto pc = load(filling_copy(0));
  ASSERT_EQ(pc->run(200'000), Stop::slice) << pc->crash_message();
  EXPECT_EQ(fs::file_size(dir.path() / "FILL.BIN"), (std::uintmax_t{32} << 20) - DosFiles::block);
}

// Creates a file, writes one byte and closes it, under the next name, in a
// loop that never ends: each file takes a block and its entry another, so
// that no flood of small files fills the host's disk (nor its directory).
TEST_F(DosDisk, ManySmallFilesStayWithinTheDiskSpace) {
  Code code;
  code.string(name_at, "F0000000.BIN");
  const std::uint16_t loop = code.here();
  code.mov(R16::ax, 0x3C00).mov(R16::cx, 0).mov(R16::dx, name_at).interrupt(0x21);
  code.bytes({0x89, 0xC3});  // mov bx, ax
  code.mov(R16::ax, 0x4000).mov(R16::cx, 1).mov(R16::dx, name_at).interrupt(0x21);
  code.mov(R16::ax, 0x3E00).interrupt(0x21);
  code.increment(name_at + 6);
  code.jump(loop);
  const DiskUse before = disk_use(dir.path());
  PcOptions o = options();
  o.disk_space = space;
  auto pc = load(code, o);
  ASSERT_EQ(pc->run(400'000), Stop::slice) << pc->crash_message();
  const std::size_t files = static_cast<std::size_t>(
      std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()));
  EXPECT_EQ(files, space / (2 * DosFiles::block));
  EXPECT_LE(disk_use(dir.path()).blocks, before.blocks + space);
}

}  // namespace
}  // namespace mirald::test
