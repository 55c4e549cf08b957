// What a headless run shows at its end: the screen and the state around it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "machine/machine.h"
#include "machine/video.h"

namespace mirald::cli {

// The frame that the runner would show, and what lies around it.
struct Snapshot : Video::Frame {
  int mode = 3;
  bool ended = false;
  std::vector<std::pair<std::uint8_t, std::uint8_t>> palette;  // [BH, BL] of each call
  std::uint8_t border = 0;
  std::string printed;  // every byte the printer took
};

Snapshot take_snapshot(Machine& pc);

}  // namespace mirald::cli
