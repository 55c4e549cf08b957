// Real full and read-only file systems for fault tests: a shell script run
// as root of a user and mount namespace of its own, where it may mount a
// small tmpfs that disappears with it. Tests skip where the system allows
// no such namespace.
#pragma once

#include <string>

#include "tests/support/child_process.h"

namespace mirald::test {

bool private_mounts_available();

// Runs `script` with sh inside the namespace; output and status come back.
ProcessResult in_private_mounts(const std::string& script);

// Shell words for a tmpfs of `kilobytes` on `dir`, filled up to `free_bytes`
// of free space, and for turning it read-only.
std::string mount_tmpfs(const std::string& dir, int kilobytes);
std::string fill_leaving(const std::string& dir, int free_bytes);
std::string make_read_only(const std::string& dir);

}  // namespace mirald::test
