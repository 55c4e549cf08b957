/*
 * Looks characters up by reading the data file line by line, keeping the names of the wanted codes
 * and stopping once all are found. An unreadable file yields no lines and so an empty map.
 */
#include "text/character_names.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <set>
#include <string_view>
#include <vector>

namespace mirald {

std::map<char32_t, std::string> character_names(std::span<const char32_t> wanted,
                                                const std::filesystem::path& data) {
  std::map<char32_t, std::string> names;
  if (wanted.empty()) return names;
  const std::set<char32_t> looked_for(wanted.begin(), wanted.end());
  std::ifstream in(data);
  std::string line;
  // Lines read CODE;NAME;CATEGORY;...;OLD NAME;... in the order of the codes.
  while (names.size() < looked_for.size() && std::getline(in, line)) {
    const std::string_view text(line);
    unsigned code = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), code, 16);
    // `end` may be the end of the line, where std::string still has a readable zero.
    if (ec != std::errc() || *end != ';' || !looked_for.contains(code)) continue;
    std::vector<std::string_view> fields;
    for (std::size_t start = 0; start <= text.size();) {
      const std::size_t semicolon = std::min(text.find(';', start), text.size());
      fields.push_back(text.substr(start, semicolon - start));
      start = semicolon + 1;
    }
    if (fields.size() < 11) continue;
    // A name in angle brackets is only a label, as in "001B;<control>", so the old name in field
    // 10 is used.
    const std::string_view name = fields[1].starts_with('<') ? fields[10] : fields[1];
    if (!name.empty() && !name.starts_with('<')) names.emplace(code, name);
  }
  return names;
}

}  // namespace mirald
