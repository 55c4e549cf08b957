// DUMP.COM: writes what the last program left on the screen to the current
// directory: SCREEN.DAT, the 4000 bytes of page 0 of the text buffer of the
// current mode, and STATE.DAT, four bytes: cursor row, cursor column, video
// mode and the last program's exit code. Exit code 1 when a file cannot be
// written.
#include "tests/dos/com/dos_services.h"

namespace {

bool dump(const char* path, uint16_t segment, uint16_t offset, uint16_t count) {
  const uint16_t handle = helper::create_file(path);
  if (handle == 0) return false;
  const bool written = helper::write_far(handle, segment, offset, count);
  return helper::close_file(handle) && written;
}

}  // namespace

extern "C" [[noreturn]] void dump_screen() {
  const uint16_t dx = helper::cursor_position();
  uint16_t exit_code;
  asm volatile("int $0x21" : "=a"(exit_code) : "a"(static_cast<uint16_t>(0x4D00)));
  const uint8_t state[4] = {static_cast<uint8_t>(dx >> 8), static_cast<uint8_t>(dx),
                            helper::video_mode(), static_cast<uint8_t>(exit_code)};
  const bool ok = dump("SCREEN.DAT", helper::screen_segment(), 0, 4000) &&
                  dump("STATE.DAT", helper::data_segment(),
                       static_cast<uint16_t>(reinterpret_cast<uintptr_t>(state)), sizeof state);
  if (!ok) {
    helper::print("DUMP: cannot write the dump\r\n$");
    helper::exit_with(1);
  }
  helper::exit_with(0);
}

HELPER_ENTRY(dump_screen);
