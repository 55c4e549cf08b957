#include "tests/program/copy_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "cli/script.h"
#include "maker/copy_maker.h"
#include "program/core/image_layout.h"
#include "tests/support/pc_agreement.h"

namespace mirald::test {
maker::CopyOptions Setup::default_copy() {
  maker::CopyOptions options;
  options.program_name = "TEST.COM";
  options.text_name = "TEST.TXT";
  options.encoding = maker::TextEncoding::cp437;
  options.keep_line_ends = true;
  return options;
}

namespace {

bool on_interpreter() {
  const char* engine = std::getenv("MIRALD_TEST_ENGINE");
  return engine && std::string_view(engine) == "interpreter";
}

void write_copy(const std::filesystem::path& file, const std::vector<std::uint8_t>& copy) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(copy.data()), std::streamsize(copy.size()));
}

// The twin's directory made what the test made of the copy's. A file the
// test renamed is renamed in the twin's directory too rather than copied
// anew, so that the twin's file being run stays the same file, as the
// copy's does: a fresh copy may or may not get the inode number that the
// removed one had. `names` maps each file of `from`, by inode, to its name
// in `to`.
void mirror_directory(const std::filesystem::path& from, const std::filesystem::path& to,
                      std::map<std::uintmax_t, std::string>& names) {
  namespace fs = std::filesystem;
  auto inode = [](const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? std::uintmax_t(st.st_ino) : 0;
  };
  for (const auto& entry : fs::directory_iterator(from)) {
    const auto known = names.find(inode(entry.path()));
    const std::string name = entry.path().filename();
    if (known != names.end() && known->second != name && fs::exists(to / known->second))
      fs::rename(to / known->second, to / name);
  }
  for (const auto& entry : fs::directory_iterator(to))
    if (!fs::exists(from / entry.path().filename())) fs::remove(entry.path());
  names.clear();
  for (const auto& entry : fs::directory_iterator(from)) {
    fs::copy_file(entry.path(), to / entry.path().filename(), fs::copy_options::overwrite_existing);
    names[inode(entry.path())] = entry.path().filename();
  }
}

}  // namespace

CopyRun::CopyRun(std::string_view text, std::string_view script, Setup setup) {
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  copy_ = maker::make_copy(bytes, setup.copy).bytes;
  text_start_ = static_cast<std::uint16_t>(maker::program_image.size() + image::load_offset);
  if (setup.write_program_file) {
    write_copy(dir_.path() / setup.copy.program_name, copy_);
    // The file being run, as the runner names it.
    if (setup.pc.program_file.empty())
      setup.pc.program_file = dir_.path() / setup.copy.program_name;
  }
  // Services garble all that their interfaces leave undefined, as the
  // least kind of real PCs may.
  setup.pc.strict_services = true;
  if (on_interpreter()) {
    PcOptions twin = setup.pc;
    twin_dir_ = std::make_unique<TempDir>();
    if (setup.write_program_file) write_copy(twin_dir_->path() / setup.copy.program_name, copy_);
    twin.dir = twin_dir_->path();
    if (twin.program_file == dir_.path() / setup.copy.program_name)
      twin.program_file = twin_dir_->path() / setup.copy.program_name;
    twin.engine = EngineKind::unicorn;
    twin_ = std::make_unique<Pc>(copy_, twin);
    if (setup.prepare) setup.prepare(*twin_);
    setup.pc.engine = EngineKind::interpreter;
  }
  setup.pc.dir = dir_.path();
  pc_ = std::make_unique<Pc>(copy_, setup.pc);
  if (setup.prepare) setup.prepare(*pc_);
  more(script);
}

void CopyRun::more(std::string_view script) {
  // What the test wrote into the directory since, the twin's gets too.
  if (twin_) mirror_directory(dir_.path(), twin_dir_->path(), twin_names_);
  auto tokens = cli::parse_script(script);
  result_ = cli::run_script(*pc_, tokens);
  if (result_.outcome == cli::ShotResult::Outcome::over_budget ||
      result_.outcome == cli::ShotResult::Outcome::crashed)
    ADD_FAILURE() << "the copy did not run to a wait: " << result_.message;
  script_so_far_ += std::string(script) + " ";
  if (!twin_) return;
  const cli::ShotResult twin = cli::run_script(*twin_, tokens);
  EXPECT_EQ(twin.outcome, result_.outcome)
      << "on Unicorn and on the interpreter, after " << script_so_far_;
  EXPECT_EQ(twin.tokens_used, result_.tokens_used);
  EXPECT_EQ(pc_differences(*pc_, dir_.path(), *twin_, twin_dir_->path()), "")
      << "on the interpreter against Unicorn, after " << script_so_far_;
}

std::string CopyRun::row(int r) const {
  auto screen = pc_->video().screen();
  std::string out;
  for (int c = 0; c < 80; ++c) out += static_cast<char>(screen[(r * 80 + c) * 2]);
  return out;
}

std::uint8_t CopyRun::ch(int r, int c) const { return pc_->video().screen()[(r * 80 + c) * 2]; }

std::uint8_t CopyRun::attr(int r, int c) const {
  return pc_->video().screen()[(r * 80 + c) * 2 + 1];
}

Cursor CopyRun::cursor() const { return pc_->video().cursor(); }

std::uint8_t CopyRun::byte(std::uint16_t image_offset) const {
  return pc_->segment_memory()[image::load_offset + image_offset];
}

std::uint16_t CopyRun::word(std::uint16_t image_offset) const {
  return static_cast<std::uint16_t>(byte(image_offset) | byte(image_offset + 1) << 8);
}

int CopyRun::top_line() const {
  auto memory = pc_->segment_memory();
  int line = 1;
  for (std::uint16_t p = text_start_; p < word(image::top); ++p)
    if (memory[p] == 0x0A) ++line;
  return line;
}

std::string CopyRun::file(const std::string& name) const {
  std::ifstream in(dir_.path() / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool CopyRun::has_file(const std::string& name) const {
  return std::filesystem::exists(dir_.path() / name);
}

std::string numbered_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

std::string trimmed(const std::string& row) {
  auto end = row.find_last_not_of(std::string(" \0", 2));
  return end == std::string::npos ? "" : row.substr(0, end + 1);
}

}  // namespace mirald::test
