// DOSBox set up to run a copy headless: a temporary drive C holding the
// copy, the key stuffer and the idle stopper, and a configuration whose
// autoexec runs the given commands, then leaves DOSBox.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace mirald::bench {

constexpr const char* dos_copy_name = "BENCH.COM";
// The idle stopper: ends the next program at its first wait for a key.
constexpr const char* dos_idle_name = "IDLE.COM";

bool dosbox_installed();

// The key stuffer's command line that types `key_name` (a key_named() name).
std::string stuff_key(const std::string& key_name);

class DosboxDrive {
 public:
  DosboxDrive(std::span<const std::uint8_t> copy, const std::vector<std::string>& commands);
  test::Spawn spawn() const;

 private:
  test::TempDir root_;
};

}  // namespace mirald::bench
