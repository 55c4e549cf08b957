/*
 * Creates a uniquely named directory under the system's temporary path and removes it on
 * destruction, ignoring errors there so that the destructor does not throw.
 */
#include "bench/temp_dir.h"

#include <stdlib.h>

#include <string>
#include <system_error>

namespace mirald::bench {

TempDir::TempDir() {
  std::string name = (std::filesystem::temp_directory_path() / "mirald-bench-XXXXXX").string();
  // `mkdtemp` replaces the six X in place, so `name` holds the real path only afterwards.
  if (!mkdtemp(name.data()))
    throw std::system_error(errno, std::generic_category(), "cannot make a temporary directory");
  path_ = name;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace mirald::bench
