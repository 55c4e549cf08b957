#include "machine/dos_console.h"

namespace mirald {

DosConsole::DosConsole(Keyboard& keyboard) : keyboard_(keyboard) {}

DosConsole::Result DosConsole::status(std::uint8_t& al) {
  if (keyboard_.take_break()) return Result::break_seen;
  const bool waiting = pending_scan_ || keyboard_.has_key();
  al = waiting ? 0xFF : 0x00;
  return waiting ? Result::done : Result::no_key;
}

DosConsole::Result DosConsole::read(std::uint8_t& al) {
  if (keyboard_.take_break()) return Result::break_seen;
  if (pending_scan_) {
    al = *pending_scan_;
    pending_scan_.reset();
    return Result::done;
  }
  if (!keyboard_.has_key()) return Result::no_key;
  const Key key = keyboard_.pop();
  if (key.ch == 0) pending_scan_ = key.scan;
  al = key.ch;
  return Result::done;
}

}  // namespace mirald
