// A fresh directory under the system's temporary directory for one test or
// benchmark run, removed with everything in it when the object goes, and
// the whole files that tests write and check.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirald::test {

class TempDir {
 public:
  TempDir();
  // Under `parent` instead.
  explicit TempDir(const std::filesystem::path& parent);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  // Writes `bytes` to the file `name` inside, and gives its path.
  std::filesystem::path write(std::string_view name, std::string_view bytes) const;
  static std::string read(const std::filesystem::path& file);
  // The names of the entries, sorted.
  std::vector<std::string> entries() const;

 private:
  std::filesystem::path path_;
};

// Throw std::runtime_error when the file cannot be written.
void write_file(const std::filesystem::path& path, std::string_view bytes);
void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
// Empty when the file cannot be read.
std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path);
// The names in a directory, sorted.
std::vector<std::string> names_in(const std::filesystem::path& dir);
// Takes the right to write the file away from everyone.
void take_write_permission(const std::filesystem::path& file);

}  // namespace mirald::test
