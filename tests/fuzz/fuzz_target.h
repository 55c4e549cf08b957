// What every fuzz target shares: libFuzzer's entry point, a check that
// aborts so that the fuzzer keeps the input, and a capture of the standard
// streams that the commands under test print on.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace mirald::test {

// A failed property is a finding: abort, never exit().
inline void check(bool holds, const char* property, const std::string& detail = {}) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property broken: %s\n%s\n", property, detail.c_str());
  std::abort();
}

// The same, with the detail put into words only when the property breaks.
template <std::invocable Detail>
void check(bool holds, const char* property, Detail detail) {
  if (!holds) check(false, property, detail());
}

// Where a target keeps the files it writes for every input: in memory where
// the system has it. On a disk, ext4 writes a file out when it is closed
// after being truncated, which took most of the time of each input.
inline std::filesystem::path scratch_parent() {
  std::error_code ignored;
  if (std::filesystem::is_directory("/dev/shm", ignored)) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

// std::cout and std::cerr go to strings while it lives.
class CapturedStreams {
 public:
  CapturedStreams()
      : out_(std::cout.rdbuf(out_text_.rdbuf())), err_(std::cerr.rdbuf(err_text_.rdbuf())) {}
  ~CapturedStreams() {
    std::cout.rdbuf(out_);
    std::cerr.rdbuf(err_);
  }
  CapturedStreams(const CapturedStreams&) = delete;
  CapturedStreams& operator=(const CapturedStreams&) = delete;

  std::string out() const { return out_text_.str(); }
  std::string err() const { return err_text_.str(); }

 private:
  std::ostringstream out_text_;
  std::ostringstream err_text_;
  std::streambuf* out_;
  std::streambuf* err_;
};

}  // namespace mirald::test
