/*
 * Moves a drive between a host directory and a map of names to bytes, in binary so that line ends
 * and control bytes survive unchanged.
 */
#include "tests/dos/dos_run.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace mirald::test {

std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  // An empty file sets the fail bit of `bytes`, but str() still gives the empty string.
  bytes << in.rdbuf();
  return bytes.str();
}

DriveFiles read_drive(const std::string& dir) {
  DriveFiles files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::string name = entry.path().filename().string();
    // The unsigned char parameter keeps bytes above 7Fh from reaching toupper as negative values.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    files[name] = read_bytes(entry.path());
  }
  return files;
}

void write_drive(const std::string& dir, const DriveFiles& files) {
  // Overwrites files of the same name and leaves others in place.
  for (const auto& [name, bytes] : files) {
    std::ofstream out(std::filesystem::path(dir) / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + name + " in " + dir);
  }
}

}  // namespace mirald::test
