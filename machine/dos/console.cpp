/*
 * Splits extended keys into two reads and keeps a bounded record of output.
 */
#include "machine/dos/console.h"

#include <algorithm>
#include <utility>

namespace mirald {
namespace {

constexpr std::size_t max_written = 64 * 1024;

}  // namespace

DosConsole::DosConsole(Keyboard& keyboard) : keyboard_(keyboard) {}

bool DosConsole::take_break() { return keyboard_.take_break(); }

std::optional<std::uint8_t> DosConsole::read() {
  if (pending_scan_) return std::exchange(pending_scan_, std::nullopt);
  if (keyboard_.empty()) return std::nullopt;
  const Key key = keyboard_.pop();
  // The scan code waits for the next read, which returns it before taking another key.
  if (key.ch == 0) pending_scan_ = key.scan;
  return key.ch;
}

bool DosConsole::waiting() const { return pending_scan_ || !keyboard_.empty(); }

void DosConsole::write(std::span<const std::uint8_t> bytes) {
  // With 65530 bytes written, 10 more leave room for 6; the rest are dropped.
  const std::size_t room = max_written - std::min(max_written, written_.size());
  const auto kept = bytes.first(std::min(room, bytes.size()));
  written_.append(kept.begin(), kept.end());
}

}  // namespace mirald
