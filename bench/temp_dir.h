// A directory of its own for one benchmark run, removed with everything in
// it when the run is over.
#pragma once

#include <filesystem>

namespace mirald::bench {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace mirald::bench
