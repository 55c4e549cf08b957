// The colour arguments of `mirald make`: colour numbers and names, FG,BG
// pairs, and the six colour bytes given as twelve hex digits.
#pragma once

#include <cstdint>
#include <string_view>

#include "maker/copy_options.h"

namespace mirald::maker {

// 0 to 15, or a PC colour name (black ... white), in any case.
std::uint8_t parse_colour(std::string_view text);

// The name of PC colour 0 to 15, as parse_colour takes it.
std::string_view colour_name(std::uint8_t colour);

// "FG,BG" with the background at most `max_bg`. Throws MakeError.
ColourPair parse_colour_pair(std::string_view text, std::uint8_t max_bg);

// Exactly 12 hex digits, the colour bytes in their stored order.
ColourBytes parse_settings_hex(std::string_view text);

}  // namespace mirald::maker
