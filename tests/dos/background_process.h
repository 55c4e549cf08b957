// A program left running while the test goes on (an X server, DOSBox),
// ended and reaped when the test lets go of it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace mirald::test {

class BackgroundProcess {
 public:
  // Standard output and error go to `output`; `extra_fd`, when given, is
  // opened in the child for writing on `extra_file` (for Xvfb -displayfd).
  // `environment` as for run_process.
  BackgroundProcess(const std::vector<std::string>& argv,
                    const std::vector<std::string>& environment,
                    const std::filesystem::path& output, int extra_fd = -1,
                    const std::filesystem::path& extra_file = {});
  ~BackgroundProcess();
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // The exit status (as ProcessResult::status) once the program has ended,
  // waiting at most `limit`; nothing while it still runs.
  std::optional<int> wait_for(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace mirald::test
