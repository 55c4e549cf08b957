// Asks the terminal itself whether it has a palette of 256 colours, since
// TERM's entry may say fewer than the terminal shows: xterm as Debian ships
// it runs as TERM=xterm, whose entry has 8 colours, and shows the CGA brown
// of colour 3 as its own yellow. An OSC 4 query of colour 255 goes out with
// a request for the primary device attributes behind it, which every
// terminal of the VT100 line answers, and answers in order: the palette's
// reply comes first when there is one, and the attributes say at once that
// there is none.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace mirald::terminal {

// The two questions, as written to the terminal.
extern const std::string_view palette_query;

struct PaletteReplies {
  bool palette = false;     // colour 255 was told (ESC ] 4 ; 255 ; ... BEL or ST)
  bool attributes = false;  // the device attributes came (ESC [ ? ... c)
  std::string other;        // what else came meanwhile (keys typed), in order
};

// What the bytes the terminal sent hold. An answer cut short at the end
// stays out of `other`.
PaletteReplies scan_palette_replies(std::string_view bytes);

// Writes the query with `write`, then reads `input_fd` until the device
// attributes come or `wait` has passed.
PaletteReplies ask_palette(int input_fd, const std::function<bool(std::string_view)>& write,
                           std::chrono::milliseconds wait);

}  // namespace mirald::terminal
