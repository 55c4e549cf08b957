#include "cli/snapshot.h"

namespace mirald::cli {

Snapshot take_snapshot(Pc& pc) {
  const Video& video = pc.video();
  Snapshot shot;
  shot.cells = video.screen();
  shot.cursor = video.cursor();
  shot.cursor_visible = video.cursor_visible();
  shot.mode = video.mode();
  shot.ended = pc.ended();
  shot.palette = video.palette_calls();
  shot.border = video.border();
  shot.printed = pc.printer().taken();
  return shot;
}

}  // namespace mirald::cli
