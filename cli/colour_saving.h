// Where F3 of a copy saves the colours: into the file whose name the copy
// keeps in its program_path, in its current directory. A copy renamed or
// run from elsewhere saves nothing, and the user is told why.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mirald::cli {

// Nothing when F3 of the copy in `file`, run with `dir` as its current
// directory, saves into `file` itself; else one sentence that says where
// it saves and how to mend it. `program_name` is the name it keeps.
std::optional<std::string> colours_saved_elsewhere(const std::filesystem::path& file,
                                                   const std::filesystem::path& dir,
                                                   std::string_view program_name);

}  // namespace mirald::cli
