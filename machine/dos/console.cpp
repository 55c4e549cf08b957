#include "machine/dos/console.h"

namespace mirald {
namespace {

constexpr std::size_t max_written = 64 * 1024;

}  // namespace

DosConsole::DosConsole(Keyboard& keyboard) : keyboard_(keyboard) {}

Answer DosConsole::read(Regs& regs) {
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

void DosConsole::write(std::uint8_t ch) {
  if (written_.size() < max_written) written_ += static_cast<char>(ch);
}

Answer DosConsole::output(Regs& regs, std::span<const std::uint8_t> segment) {
  if (high(regs.ax) == 0x02) {
    write(low(regs.dx));
    return Answer::done;
  }
  // The string may run to the end of the segment and no further.
  for (std::size_t at = regs.dx; at < segment.size() && segment[at] != '$'; ++at)
    write(segment[at]);
  set_low(regs.ax, '$');
  return Answer::done;
}

Answer DosConsole::interrupt(Regs& regs) {
  switch (high(regs.ax)) {
    case 0x08:  // read a character without echo
      if (keyboard_.take_break()) return Answer::end;
      return read(regs);
    case 0x0B:  // is a character waiting?
      if (keyboard_.take_break()) return Answer::end;
      set_low(regs.ax, pending_scan_ || !keyboard_.empty() ? 0xFF : 0x00);
      return Answer::done;
    default:
      return Answer::done;
  }
}

}  // namespace mirald
