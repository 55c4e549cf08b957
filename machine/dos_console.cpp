/*
 * Serves the two keyboard calls without blocking: a read with nothing to hand over gives
 * Answer::wait, and both calls ask for a break before they look at keys.
 */
#include "machine/dos_console.h"

namespace mirald {

DosConsole::DosConsole(Keyboard& keyboard) : keyboard_(keyboard) {}

Answer DosConsole::read(Regs& regs) {
  // The scan code owed from the last key goes out before another key is popped.
  if (pending_scan_) {
    set_low(regs.ax, *pending_scan_);
    pending_scan_.reset();
    return Answer::done;
  }
  if (keyboard_.empty()) return Answer::wait;
  const Key key = keyboard_.pop();
  if (key.ch == 0) pending_scan_ = key.scan;
  set_low(regs.ax, key.ch);
  return Answer::done;
}

Answer DosConsole::interrupt(Regs& regs) {
  switch (high(regs.ax)) {
    case 0x08:  // read a character without echo
      if (keyboard_.take_break()) return Answer::end;
      return read(regs);
    case 0x0B:  // is a character waiting?
      if (keyboard_.take_break()) return Answer::end;
      // An owed scan code counts as waiting even when the buffer is empty.
      set_low(regs.ax, pending_scan_ || !keyboard_.empty() ? 0xFF : 0x00);
      return Answer::done;
    default:
      return Answer::done;
  }
}

}  // namespace mirald
