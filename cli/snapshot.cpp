/*
 * Gathers the screen and the state around it from a machine into one Snapshot.
 */
#include "cli/snapshot.h"

namespace mirald::cli {

Snapshot take_snapshot(Machine& pc) {
  const Video& video = pc.video();
  Snapshot shot;
  // Assigns only the base part; the lines below fill what Snapshot adds.
  static_cast<Video::Frame&>(shot) = video.frame();
  shot.mode = video.mode();
  shot.ended = pc.ended();
  shot.palette = video.palette_calls();
  shot.border = video.border();
  shot.printed = pc.printer().taken();
  return shot;
}

}  // namespace mirald::cli
