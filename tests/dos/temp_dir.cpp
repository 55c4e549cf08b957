/*
 * Creates a uniquely named directory under the system's temporary one and deletes the whole tree
 * on destruction.
 */
#include "tests/dos/temp_dir.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace mirald::dos_test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "mirald-dos-XXXXXX").string();
  // mkdtemp writes the final name over the X's.
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code remove_all reports failure without throwing.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace mirald::dos_test
