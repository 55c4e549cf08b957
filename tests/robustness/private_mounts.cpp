/*
 * Builds shell fragments, each ending in "; ", that a caller joins in order (mount, fill, turn
 * read-only) into one script, because the mounts go away with that script's namespace.
 */
#include "tests/robustness/private_mounts.h"

namespace mirald::test {

bool private_mounts_available() {
  // Probed once per process, with a real mount, since a namespace may be granted where mounting is
  // refused.
  static const bool available =
      in_path("unshare") && in_private_mounts(
                                "d=$(mktemp -d) && mount -t tmpfs tmpfs \"$d\" && umount \"$d\" && "
                                "rmdir \"$d\"")
                                    .status == 0;
  return available;
}

ProcessResult in_private_mounts(const std::string& script) {
  return run_process({"unshare", "--user", "--map-root-user", "--mount", "sh", "-c", script});
}

std::string mount_tmpfs(const std::string& dir, int kilobytes) {
  return "mount -t tmpfs -o size=" + std::to_string(kilobytes) + "k tmpfs '" + dir + "'; ";
}

// tmpfs counts whole pages: the filler takes all but `free_bytes` of them.
std::string fill_leaving(const std::string& dir, int free_bytes) {
  // With 65536 bytes available and 4096 to leave, head writes 61440 zeros.
  return "avail=$(df -B1 --output=avail '" + dir + "' | tail -1); head -c $((avail - " +
         std::to_string(free_bytes) + ")) /dev/zero > '" + dir + "/FILL' 2>/dev/null; ";
}

std::string make_read_only(const std::string& dir) { return "mount -o remount,ro '" + dir + "'; "; }

}  // namespace mirald::test
