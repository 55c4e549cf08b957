// Shows two screens side by side, row by row, with the cells that differ in
// character or attribute marked, for a failing comparison.
#pragma once

#include <string>

#include "machine/video.h"

namespace mirald::test {

// Empty when the screens are equal. Otherwise every row as glyphs, left
// then right, a line of '^' under each row that differs, and a list of the
// differing cells as (row, column) char/attr in hex.
std::string screen_diff(const Video::Screen& left, const Video::Screen& right,
                        const std::string& left_title, const std::string& right_title);

}  // namespace mirald::test
