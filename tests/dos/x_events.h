// How a token of a shot script (cli/script.h) reaches DOSBox as real X
// input: the words of an xdotool command that presses, releases or moves
// the pointer, or types the key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirald::test {

// Throws std::invalid_argument for a token that is not one, or that X
// cannot send (Ctrl-Break, a key with no X name here).
std::vector<std::string> xdotool_words(std::string_view token);

// Host pixels for a move of `rows` text rows. DOSBox moves its pointer 0.5
// virtual units a pixel, times 1.0278 for a motion of more than one pixel,
// and reports y without rounding it to the cell; a row is 8 units. The
// count is cut towards zero, so that a row up from the rest position at
// y 16 stops at y 8, inside the band without motion, as under shot.
int move_pixels(int rows);

}  // namespace mirald::test
