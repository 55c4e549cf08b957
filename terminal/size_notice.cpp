/*
 * Builds the notice for a terminal that is too small: wraps candidate texts to the width and takes
 * the first that fits the height, ending with a two-word text cut to the rows.
 */
#include "terminal/size_notice.h"

#include <sstream>
#include <vector>

namespace mirald::terminal {
namespace {

// Words go on a line while they fit; a word longer than the width is cut.
std::vector<std::string> wrap(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  std::istringstream words(text);
  std::string line;
  for (std::string word; words >> word;) {
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    // With a width of 4, a word of 10 characters gives two lines of 4 and leaves 2 in `line`,
    // which the next word may still join.
    while (line.size() > width) {
      lines.push_back(line.substr(0, width));
      line.erase(0, width);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    if (!out.empty()) out += "\r\n";
    out += line;
  }
  return out;
}

}  // namespace

std::string size_notice(int columns, int rows) {
  // At a width of 0 the cutting loop in wrap would erase nothing and never end.
  const auto width = static_cast<std::size_t>(columns < 1 ? 1 : columns);
  const auto height = static_cast<std::size_t>(rows < 1 ? 1 : rows);
  const std::string leave = "Press Ctrl-\\ to leave.";
  const std::string whole = "This terminal is " + std::to_string(columns) + "x" +
                            std::to_string(rows) + "; mirald needs " +
                            std::to_string(least_columns) + "x" + std::to_string(least_rows) +
                            ". Enlarge it, or " + "press Ctrl-\\ to leave.";
  if (auto lines = wrap(whole, width); lines.size() <= height) return joined(lines);
  auto lines = wrap(leave, width);
  if (lines.size() > height) lines = wrap("Ctrl-\\ leaves", width);
  // Only shortens: at 5x2 the text wraps to "Ctrl-", "\", "leave", "s", and the first two stay.
  lines.resize(std::min(lines.size(), height));
  return joined(lines);
}

}  // namespace mirald::terminal
