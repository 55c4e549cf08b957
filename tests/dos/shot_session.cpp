/*
 * Runs a DosRun on the emulated PC by starting `mirald shot` as a child process, and turns its
 * JSON into the same EndState that a DOSBox run gives. The files go to a temporary drive first,
 * the child then runs on that drive, and the screen comes from the JSON while the resulting files
 * are read back from the drive.
 */
#include "tests/dos/shot_session.h"

#include <cctype>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace mirald::test {

// Expects 25 strings of 160 hex digits each for codes and for attrs. A missing field or a wrong
// type makes the JSON library throw.
EndState parse_shot_json(const std::string& json) {
  const auto doc = nlohmann::json::parse(json);
  const auto& codes = doc.at("codes");
  const auto& attrs = doc.at("attrs");
  if (codes.size() != Video::rows || attrs.size() != Video::rows)
    throw std::runtime_error("shot JSON: not 25 rows");
  EndState state;
  for (int row = 0; row < Video::rows; ++row) {
    const auto chars = codes[row].get<std::string>();
    const auto hex = attrs[row].get<std::string>();
    // Checked before the row is cut up, so every substr below finds its two digits.
    if (chars.size() != Video::columns * 2 || hex.size() != Video::columns * 2)
      throw std::runtime_error("shot JSON: row " + std::to_string(row) + " is not 80 cells");
    for (int column = 0; column < Video::columns; ++column) {
      const auto cell = static_cast<std::size_t>((row * Video::columns + column) * 2);
      // Two hex digits make one byte: column 3 reads digits 6 and 7, and "1E" becomes 30.
      state.screen[cell] =
          static_cast<std::uint8_t>(std::stoi(chars.substr(column * 2, 2), nullptr, 16));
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
  // Lies beside the drive, not on it, or the report would be counted among the program's files.
  const auto json_path = root.path() / "shot.json";
  std::string keys;
  // Joins the names with single blanks into one argument, such as "PgDn F10".
  for (const auto& k : run.keys) keys += (keys.empty() ? "" : " ") + k;
  std::vector<std::string> argv = {mirald.string(), "shot",         (drive / run.program).string(),
                                   "--dir",         drive.string(), "--format",
                                   "json",          "-o",           json_path.string()};
  if (!keys.empty()) argv.insert(argv.end(), {"--keys", keys});
  if (run.mono) argv.push_back("--mono");
  const ProcessResult shot = run_process(argv);
  // Comes before the JSON is read, so a failed run reports the child's own output and not a
  // missing or broken file.
  if (shot.status != 0)
    throw std::runtime_error("mirald shot failed with status " + std::to_string(shot.status) +
                             ":\n" + shot.output);
  EndState state = parse_shot_json(read_bytes(json_path));
  state.files = read_drive(drive.string());
  // The emulated DOS keeps a file aside before F2 replaces it, under a name
  // no DOS program can reach: left out of what DOSBox is compared with,
  // once it is seen to hold the file as it was.
  for (const auto& [name, bytes] : read_drive(drive.string())) {
    // Walks a second reading of the drive, because erasing from state.files while iterating over
    // it would invalidate the loop.
    if (!name.ends_with(".~1~")) continue;
    // Drops the four characters of the suffix: QUILO.TXT.~1~ gives QUILO.TXT.
    const std::string replaced = name.substr(0, name.size() - 4);
    for (const auto& [given, old_bytes] : run.files) {
      std::string upper = given;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      // Only a backup with exactly the bytes the run started with is left out. Any other stays in
      // the state and shows up as a difference.
      if (upper == replaced && old_bytes == bytes) state.files.erase(name);
    }
  }
  return state;
}

}  // namespace mirald::test
