/*
 * Compares two machines one aspect at a time and adds a line of text for each that differs, so a
 * failing test shows the whole list and not just the first. Machines and files are read as they
 * stand at the call, so both runs must already have reached the point to be compared.
 */
#include "tests/support/pc_agreement.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

namespace mirald::test {
namespace {

// Keyed by name in a sorted map, so the order in which the system lists a directory does not
// count. Entries of subdirectories are not visited.
std::map<std::string, std::string> files_of(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
  }
  return files;
}

// The screens must differ: for equal ones the iterators dereferenced below would be at the end. A
// row is 160 bytes, two to a cell, so offset 325 is row 2 (325 / 160), column 2 (5 / 2), both
// counted from 0.
std::string first_cell_apart(const Video::Screen& a, const Video::Screen& b) {
  const auto at = std::mismatch(a.begin(), a.end(), b.begin());
  const auto offset = static_cast<int>(at.first - a.begin());
  char where[96];
  std::snprintf(where, sizeof where,
                "the screens differ from row %d, column %d (%02X against %02X)", offset / 160,
                offset % 160 / 2, *at.first, *at.second);
  return where;
}

}  // namespace

std::string pc_differences(Pc& a, const std::filesystem::path& a_dir, Pc& b,
                           const std::filesystem::path& b_dir) {
  std::string out;
  const auto differ = [&](bool same, const std::string& what) {
    if (!same) out += what + "\n";
  };
  const Video::Screen screen_a = a.video().screen(), screen_b = b.video().screen();
  // The text is built before differ looks at its first argument, so the comparison is repeated
  // here to keep first_cell_apart away from equal screens.
  differ(screen_a == screen_b, screen_a == screen_b ? "" : first_cell_apart(screen_a, screen_b));
  const Cursor ca = a.video().cursor(), cb = b.video().cursor();
  differ(ca == cb, "the cursors differ: " + std::to_string(ca.row) + "," +
                       std::to_string(ca.column) + " against " + std::to_string(cb.row) + "," +
                       std::to_string(cb.column));
  differ(a.video().cursor_visible() == b.video().cursor_visible(), "the cursor shows on one only");
  differ(a.video().mode() == b.video().mode(), "the video modes differ");
  differ(a.video().palette_calls() == b.video().palette_calls(), "the palette calls differ");
  differ(a.printer().taken_count() == b.printer().taken_count() &&
             a.printer().taken() == b.printer().taken(),
         "the printer streams differ");
  differ(files_of(a_dir) == files_of(b_dir), "the files differ");
  differ(a.ended() == b.ended(), "the program ended on one only");
  differ(a.exit_code() == b.exit_code(), "the exit codes differ");
  differ(a.crash_message() == b.crash_message(), "the crash messages differ: \"" +
                                                     a.crash_message() + "\" against \"" +
                                                     b.crash_message() + "\"");
  differ(a.console_output() == b.console_output(), "the console output differs");
  differ(a.missing_services() == b.missing_services(), "the missing services differ");
  return out;
}

}  // namespace mirald::test
