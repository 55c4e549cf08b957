// Whether two paths lead to one file, as a guard against writing over the
// input.
#pragma once

#include <filesystem>

namespace mirald::maker {

// True when both exist and are the same file: the same path, a symbolic
// link to the other, or another hard link to it.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace mirald::maker
