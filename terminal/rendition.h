// The select graphic rendition sequence that shows an attribute byte on a
// terminal of a given colour depth, as the adapter of the video mode shows it.
#pragma once

#include <cstdint>
#include <string>

namespace mirald::terminal {

enum class ColourDepth {
  none,       // bold, underline, reverse and hidden only
  eight,      // bright foregrounds bold, bright backgrounds dark
  sixteen,    // the ANSI colours 0 to 15, which the terminal's theme chooses
  many,       // the nearest of the 256-colour palette's fixed entries
  truecolor,  // the adapter's exact colours
};

struct PaintStyle {
  bool mono = false;  // video mode 7: the monochrome adapter
  ColourDepth depth = ColourDepth::sixteen;
  bool bright_background = false;  // attribute bit 7 as a bright background, not blinking
};

// Starts from a reset, so it does not depend on what was set before.
std::string sgr(std::uint8_t attr, const PaintStyle& style);

// The entry of the 256-colour palette nearest to palette colour `index`
// (0 to 15), among the colour cube and the greys (16 to 255).
int nearest_256(int index);

}  // namespace mirald::terminal
