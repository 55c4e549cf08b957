// Runs one of mirald's subcommands in the test's own process and keeps what it said.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace mirald::test {

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

inline Outcome run_captured(int (*command)(std::span<const std::string>),
                            std::vector<std::string> args) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = command(args);
  std::string out = testing::internal::GetCapturedStdout();
  return {status, std::move(out), testing::internal::GetCapturedStderr()};
}

}  // namespace mirald::test
