/*
 * Tells one file from two by device and inode, through links.
 */
#include "maker/same_file.h"

#include <sys/stat.h>

namespace mirald::maker {

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat sa {};
  struct stat sb {};
  // A failed stat gives false; inode numbers can repeat across devices.
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace mirald::maker
