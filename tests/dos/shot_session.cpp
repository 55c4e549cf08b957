#include "tests/dos/shot_session.h"

#include <iconv.h>

#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "machine/cp437.h"
#include "tests/dos/subprocess.h"
#include "tests/dos/temp_dir.h"

namespace mirald::dos_test {
namespace {

// Glyph back to byte. Byte 0 shares its blank glyph with 0x20 and loses.
const std::map<char32_t, std::uint8_t>& byte_of_glyph() {
  static const auto table = [] {
    std::map<char32_t, std::uint8_t> t;
    for (int b = 255; b >= 1; --b)
      t[cp437::glyph(static_cast<std::uint8_t>(b))] = static_cast<std::uint8_t>(b);
    return t;
  }();
  return table;
}

std::u32string decode_utf8(const std::string& s) {
  iconv_t converter = iconv_open("UTF-32LE", "UTF-8");
  if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv: no UTF-8");
  std::string in = s;
  std::u32string out(s.size(), U'\0');
  char* in_next = in.data();
  std::size_t in_left = in.size();
  char* out_next = reinterpret_cast<char*>(out.data());
  std::size_t out_left = out.size() * sizeof(char32_t);
  const std::size_t converted = iconv(converter, &in_next, &in_left, &out_next, &out_left);
  iconv_close(converter);
  if (converted == static_cast<std::size_t>(-1)) throw std::runtime_error("shot JSON: bad UTF-8");
  out.resize(out.size() - out_left / sizeof(char32_t));
  return out;
}

}  // namespace

EndState parse_shot_json(const std::string& json) {
  const auto doc = nlohmann::json::parse(json);
  const auto& chars = doc.at("chars");
  const auto& attrs = doc.at("attrs");
  if (chars.size() != Video::rows || attrs.size() != Video::rows)
    throw std::runtime_error("shot JSON: not 25 rows");
  EndState state;
  for (int row = 0; row < Video::rows; ++row) {
    const auto glyphs = decode_utf8(chars[row].get<std::string>());
    const auto hex = attrs[row].get<std::string>();
    if (glyphs.size() != Video::columns || hex.size() != Video::columns * 2)
      throw std::runtime_error("shot JSON: row " + std::to_string(row) + " is not 80 cells");
    for (int column = 0; column < Video::columns; ++column) {
      const auto found = byte_of_glyph().find(glyphs[column]);
      if (found == byte_of_glyph().end())
        throw std::runtime_error("shot JSON: a glyph outside code page 437");
      const auto cell = static_cast<std::size_t>((row * Video::columns + column) * 2);
      state.screen[cell] = found->second;
      state.screen[cell + 1] =
          static_cast<std::uint8_t>(std::stoi(hex.substr(column * 2, 2), nullptr, 16));
    }
  }
  state.cursor = {doc.at("cursor").at(0).get<int>(), doc.at("cursor").at(1).get<int>()};
  state.mode = doc.at("mode").get<int>();
  state.ended = doc.at("ended").get<bool>();
  return state;
}

EndState run_with_shot(const DosRun& run, const std::filesystem::path& mirald) {
  TempDir root;
  const auto drive = root.path() / "drive";
  std::filesystem::create_directories(drive);
  write_drive(drive.string(), run.files);
  const auto json_path = root.path() / "shot.json";
  std::string keys;
  for (const auto& k : run.keys) keys += (keys.empty() ? "" : " ") + k;
  std::vector<std::string> argv = {mirald.string(), "shot",         (drive / run.program).string(),
                                   "--dir",         drive.string(), "--format",
                                   "json",          "-o",           json_path.string()};
  if (!keys.empty()) argv.insert(argv.end(), {"--keys", keys});
  if (run.mono) argv.push_back("--mono");
  const ProcessResult shot = run_process(argv);
  if (shot.status != 0)
    throw std::runtime_error("mirald shot failed with status " + std::to_string(shot.status) +
                             ":\n" + shot.output);
  EndState state = parse_shot_json(read_bytes(json_path));
  state.files = read_drive(drive.string());
  return state;
}

}  // namespace mirald::dos_test
