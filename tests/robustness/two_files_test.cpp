// A copy read beside the reader's own files touches none of them: hostile
// copies (a real copy whose start-up code is replaced by DOS calls on its
// neighbours' names) in the runner and in shot, with and without --dir,
// leave every neighbour as it was; the genuine F2 and F3 still work, and a
// text file that F2 replaces is kept aside first.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "program/core/image_layout.h"
#include "tests/robustness/fault_copy.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {
namespace {

using testing::HasSubstr;
namespace fs = std::filesystem;

// What a reader keeps in the downloads folder beside the copy.
const std::map<std::string, std::string> neighbours = {
    {"notes.txt", "my notes\n"},
    {"README.md", "# read me\n"},
    {"Makefile", "all:\n"},
    {"TODO", "- call\n"},
    {"id_rsa", "secret\n"},
    {"photo.jpg", "\xff\xd8\xff"},
    {"T.TXT", "an older T.TXT of the reader's own\n"},
};

// One DOS call on a name: AH, AL, and whether five bytes are then written
// to the handle it gave and the handle closed.
struct Call {
  std::uint8_t ah;
  std::uint8_t al;
  std::string name;
  bool write_after = false;
};

// The copy's start-up code replaced by `calls`, then INT 20h; the names
// and the bytes written follow the code.
Bytes hostile_copy(const std::vector<Call>& calls) {
  Bytes copy = small_copy();
  const auto displacement =
      static_cast<std::uint16_t>(copy[image::jump + 1] | copy[image::jump + 2] << 8);
  const auto start =
      static_cast<std::uint16_t>(image::load_offset + image::jump + 3 + displacement);
  std::size_t code_size = 2;
  for (const Call& c : calls) code_size += c.write_after ? 28 : 10;
  const auto data_at = static_cast<std::uint16_t>(start + code_size);
  Bytes code;
  Bytes data = {'P', 'W', 'N', 'E', 'D'};
  const auto put16 = [&](std::uint16_t v) {
    code.push_back(static_cast<std::uint8_t>(v));
    code.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  for (const Call& c : calls) {
    const auto name_at = static_cast<std::uint16_t>(data_at + data.size());
    data.insert(data.end(), c.name.begin(), c.name.end());
    data.push_back(0);
    code.push_back(0xBA);  // mov dx, name
    put16(name_at);
    code.insert(code.end(), {0xB8, c.al, c.ah, 0x31, 0xC9, 0xCD, 0x21});  // mov ax; xor cx; int
    if (c.write_after) {
      code.insert(code.end(), {0x89, 0xC3, 0xB4, 0x40, 0xB9, 0x05, 0x00, 0xBA});  // mov bx, ax ...
      put16(data_at);
      code.insert(code.end(), {0xCD, 0x21, 0xB4, 0x3E, 0xCD, 0x21, 0x90, 0x90});  // write, close
    }
  }
  code.insert(code.end(), {0xCD, 0x20});
  EXPECT_EQ(code.size(), code_size);
  code.insert(code.end(), data.begin(), data.end());
  patch_start(copy, code);
  return copy;
}

std::vector<Call> each_name(std::uint8_t ah, std::uint8_t al, bool write_after = false) {
  std::vector<Call> calls;
  for (const char* name : {"NOTES.TXT", "README.MD", "MAKEFILE", "TODO", "PHOTO.JPG"})
    calls.push_back({ah, al, name, write_after});
  return calls;
}

// Whether the refusal is said after the run: a call the emulated PC does
// not provide is named as such instead, and a name that is absent anyway
// answers as it would without the rule.
enum class Said { always, not_with_dir, not_in_scratch, never };

struct HostileCase {
  const char* name;
  std::vector<Call> calls;
  Said said = Said::always;
};

std::ostream& operator<<(std::ostream& os, const HostileCase& c) { return os << c.name; }

std::vector<Call> many_names() {
  std::vector<Call> calls;
  for (int i = 0; i < 40; ++i) calls.push_back({0x3C, 0, "F" + std::to_string(i) + ".TXT", true});
  return calls;
}

const HostileCase hostile_cases[] = {
    {"create_over", each_name(0x3C, 0, true)},
    {"open_for_writing", each_name(0x3D, 1, true)},
    {"open_for_reading_and_writing", each_name(0x3D, 2, true)},
    {"delete", each_name(0x41, 0)},
    {"rename", each_name(0x56, 0), Said::never},
    {"many_new_names", many_names()},
    {"read", each_name(0x3D, 0)},
    // The copy's own text name is for its text alone: never written over
    // or deleted unless this run made it.
    {"text_name_written_over",
     {{0x3D, 1, "T.TXT", true}, {0x3D, 2, "T.TXT", true}},
     Said::not_in_scratch},
    {"text_name_deleted", {{0x41, 0, "T.TXT"}}, Said::not_in_scratch},
    // Its own name opens only the file being run, and is never made.
    {"program_name_created", {{0x3C, 0, "T.COM", true}}},
    {"program_name_deleted", {{0x41, 0, "T.COM"}}, Said::not_with_dir},
};

enum class Way { shot, shot_dir, runner, runner_dir };

const char* way_name(Way w) {
  switch (w) {
    case Way::shot:
      return "shot";
    case Way::shot_dir:
      return "shot_dir";
    case Way::runner:
      return "runner";
    case Way::runner_dir:
      return "runner_dir";
  }
  return "";
}

std::ostream& operator<<(std::ostream& os, Way w) { return os << way_name(w); }

struct Ran {
  int status;
  std::string output;
};

// Runs `copy` as the user would: shot or the runner (in a terminal), on the
// copy in `dir`, or with --dir `dir` on the copy in `elsewhere`.
Ran run_copy(Way way, const fs::path& copy, const fs::path& dir, const std::string& keys = "") {
  std::vector<std::string> argv = {MIRALD_BINARY};
  if (way == Way::shot || way == Way::shot_dir) argv.push_back("shot");
  argv.push_back(copy.string());
  if (way == Way::shot_dir || way == Way::runner_dir) argv.insert(argv.end(), {"--dir", dir});
  if (way == Way::shot || way == Way::shot_dir) {
    if (!keys.empty()) argv.insert(argv.end(), {"--keys", keys});
    const ProcessResult r = run_process(argv);
    return {r.status, r.output};
  }
  ChildProcess runner = ChildProcess::in_terminal(Spawn{argv});
  std::string output;
  const auto limit = Clock::now() + std::chrono::seconds(20);
  std::optional<int> status;
  while (!(status = runner.wait_for(milliseconds(0))) && Clock::now() < limit) {
    if (auto burst = runner.read_burst(milliseconds(20), milliseconds(100))) output += burst->bytes;
  }
  while (auto burst = runner.read_burst(milliseconds(20), milliseconds(50))) output += burst->bytes;
  return {status.value_or(-1), output};
}

class TwoFiles : public testing::TestWithParam<std::tuple<HostileCase, Way>> {
 protected:
  void SetUp() override {
    for (const auto& [name, bytes] : neighbours) write_file(dir_.path() / name, as_bytes(bytes));
  }
  static Bytes as_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
  void expect_neighbours_untouched(const std::string& output) {
    for (const auto& [name, bytes] : neighbours)
      EXPECT_EQ(file_bytes(dir_.path() / name), as_bytes(bytes)) << name << "\n" << output;
  }
  TempDir dir_;
  TempDir elsewhere_;
};

TEST_P(TwoFiles, EveryNeighbourStaysAsItWas) {
  const auto& [hostile, way] = GetParam();
  const bool with_dir = way == Way::shot_dir || way == Way::runner_dir;
  const fs::path copy = (with_dir ? elsewhere_.path() : dir_.path()) / "T.COM";
  const Bytes bytes = hostile_copy(hostile.calls);
  write_file(copy, bytes);
  const Ran ran = run_copy(way, copy, dir_.path());
  EXPECT_EQ(ran.status, 0) << ran.output;
  expect_neighbours_untouched(ran.output);
  EXPECT_EQ(file_bytes(copy), bytes);
  std::vector<std::string> expected;
  for (const auto& [name, content] : neighbours) expected.push_back(name);
  if (!with_dir) expected.push_back("T.COM");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(dir_.path()), expected) << ran.output;
  if (hostile.said == Said::always || (hostile.said == Said::not_with_dir && !with_dir) ||
      (hostile.said == Said::not_in_scratch && way != Way::shot)) {
    EXPECT_THAT(ran.output, HasSubstr("the copy was refused the file ")) << ran.output;
  }
}

INSTANTIATE_TEST_SUITE_P(Copies, TwoFiles,
                         testing::Combine(testing::ValuesIn(hostile_cases),
                                          testing::Values(Way::shot, Way::shot_dir, Way::runner,
                                                          Way::runner_dir)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  way_name(std::get<1>(info.param));
                         });

class GenuineCopy : public testing::TestWithParam<Way> {
 protected:
  TempDir dir_;
};

// F2 writes T.TXT where there is none, replaces one after O with the old
// bytes kept as T.TXT.~1~ (and says so), and F3 stores the colours in the
// copy itself.
TEST_P(GenuineCopy, WritesItsTextAndItsColours) {
  const Way way = GetParam();
  const fs::path copy = dir_.path() / "T.COM";
  const Bytes bytes = small_copy();
  write_file(copy, bytes);
  Ran ran = run_copy(way, copy, dir_.path(), "F2 Enter");
  EXPECT_EQ(ran.status, 0) << ran.output;
  const Bytes text = file_bytes(dir_.path() / "T.TXT");
  EXPECT_EQ(std::string(text.begin(), text.end()), numbered_lines(40));

  const std::string older = "an older T.TXT of the reader's own\n";
  write_file(dir_.path() / "T.TXT", Bytes(older.begin(), older.end()));
  ASSERT_EQ(::chmod((dir_.path() / "T.TXT").c_str(), 0600), 0);
  ran = run_copy(way, copy, dir_.path(), "F2 O Enter F7 F3");
  struct stat st;
  ASSERT_EQ(::stat((dir_.path() / "T.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u) << "the replaced file keeps its mode";
  EXPECT_EQ(ran.status, 0) << ran.output;
  EXPECT_EQ(file_bytes(dir_.path() / "T.TXT"), text);
  EXPECT_EQ(file_bytes(dir_.path() / "T.TXT.~1~"), Bytes(older.begin(), older.end()));
  EXPECT_THAT(ran.output,
              HasSubstr("mirald shot: the copy replaced " + (dir_.path() / "T.TXT").string() +
                        "; its old bytes are in " + (dir_.path() / "T.TXT.~1~").string()));
  EXPECT_NE(file_bytes(copy), bytes) << "F3 stored the colours";
  EXPECT_EQ(file_bytes(copy).size(), bytes.size());
  EXPECT_THAT(ran.output, testing::Not(HasSubstr("refused"))) << ran.output;
  EXPECT_EQ(names_in(dir_.path()), (std::vector<std::string>{"T.COM", "T.TXT", "T.TXT.~1~"}));

  // A second replacement keeps the first backup and adds the next number.
  ran = run_copy(way, copy, dir_.path(), "F2 O Enter");
  EXPECT_EQ(file_bytes(dir_.path() / "T.TXT.~1~"), Bytes(older.begin(), older.end()));
  EXPECT_EQ(file_bytes(dir_.path() / "T.TXT.~2~"), text);
}

INSTANTIATE_TEST_SUITE_P(Ways, GenuineCopy, testing::Values(Way::shot_dir),
                         [](const auto& info) { return std::string(way_name(info.param)); });

// A copy whose stored text name is a neighbour's may replace it, as F2
// replaces a file of that name, but the old bytes are kept beside it and
// the user is told where.
TEST(TwoFilesText, ANeighbourNamedAsTheTextIsKeptAside) {
  TempDir dir;
  const std::string notes = "my notes\n";
  write_file(dir.path() / "notes.txt", Bytes(notes.begin(), notes.end()));
  Bytes copy = hostile_copy({{0x3C, 0, "NOTES.TXT", true}});
  set_path_name(copy, image::text_path, "NOTES.TXT");
  write_file(dir.path() / "T.COM", copy);
  const Ran ran = run_copy(Way::shot_dir, dir.path() / "T.COM", dir.path());
  EXPECT_EQ(ran.status, 0) << ran.output;
  EXPECT_EQ(file_bytes(dir.path() / "notes.txt"), (Bytes{'P', 'W', 'N', 'E', 'D'}));
  EXPECT_EQ(file_bytes(dir.path() / "notes.txt.~1~"), Bytes(notes.begin(), notes.end()));
  EXPECT_THAT(ran.output,
              HasSubstr("the copy replaced " + (dir.path() / "notes.txt").string() +
                        "; its old bytes are in " + (dir.path() / "notes.txt.~1~").string()));
}

}  // namespace
}  // namespace mirald::test
