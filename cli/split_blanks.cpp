/*
 * Cuts a line into words, skipping runs of blanks so that no word is empty.
 */
#include "cli/split_blanks.h"

namespace mirald::cli {

std::vector<std::string> split_blanks(std::string_view line) {
  std::vector<std::string> words;
  std::size_t pos = 0;
  while ((pos = line.find_first_not_of(" \t", pos)) != std::string_view::npos) {
    std::size_t end = line.find_first_of(" \t", pos);
    // The last word may have no blank after it.
    if (end == std::string_view::npos) end = line.size();
    words.emplace_back(line.substr(pos, end - pos));
    pos = end;
  }
  return words;
}

}  // namespace mirald::cli
