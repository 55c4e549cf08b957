#include "machine/dos/system.h"

#include <algorithm>
#include <ctime>

#include "machine/dos/error.h"

namespace mirald {
namespace {

std::tm local_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

DosSystem::DosSystem(const std::uint8_t* memory, char drive) : memory_(memory), drive_(drive) {}

void DosSystem::control_break(Regs& regs) {
  switch (low(regs.ax)) {
    case 0x00:  // get the flag
      set_low(regs.dx, break_checking_);
      return;
    case 0x01:  // set it
      break_checking_ = low(regs.dx) != 0;
      return;
    case 0x05:  // the drive DOS started from
      set_low(regs.dx, static_cast<std::uint8_t>(drive_ - 'A' + 1));
      return;
    case 0x06:  // the true version: 5.0, revision 0, in low memory
      regs.bx = 0x0005;
      regs.dx = 0;
      return;
    default:
      set_low(regs.ax, 0xFF);
      return;
  }
}

// The current directory of every drive is its root: the path is empty.
void DosSystem::current_directory(Regs& regs, std::span<std::uint8_t> segment) const {
  const std::uint8_t drive = low(regs.dx);
  if (drive != 0 && drive != drive_ - 'A' + 1) {
    regs.ax = dos_error::invalid_drive;
    regs.carry = true;
    return;
  }
  segment[regs.si] = 0;
  regs.ax = 0x0100;
  regs.carry = false;
}

Answer DosSystem::interrupt(Regs& regs, std::span<std::uint8_t> segment) {
  switch (high(regs.ax)) {
    case 0x19:  // current drive
      set_low(regs.ax, static_cast<std::uint8_t>(drive_ - 'A'));
      break;
    case 0x2A: {  // get the date
      const std::tm now = local_now();
      set_low(regs.ax, static_cast<std::uint8_t>(now.tm_wday));
      regs.cx = static_cast<std::uint16_t>(now.tm_year + 1900);
      regs.dx = static_cast<std::uint16_t>((now.tm_mon + 1) << 8 | now.tm_mday);
      break;
    }
    case 0x2C: {  // get the time, to the second
      const std::tm now = local_now();
      regs.cx = static_cast<std::uint16_t>(now.tm_hour << 8 | now.tm_min);
      regs.dx = static_cast<std::uint16_t>(std::min(now.tm_sec, 59) << 8);
      break;
    }
    case 0x30:  // DOS version: 5.0
      regs.ax = 0x0005;
      regs.bx = 0;
      regs.cx = 0;
      break;
    case 0x33:  // the Ctrl-Break flag and version details
      control_break(regs);
      break;
    case 0x35: {  // get an interrupt vector: ES:BX
      const std::uint8_t* vector = memory_ + low(regs.ax) * 4;
      regs.bx = static_cast<std::uint16_t>(vector[0] | vector[1] << 8);
      regs.es = static_cast<std::uint16_t>(vector[2] | vector[3] << 8);
      break;
    }
    case 0x47:  // current directory, into DS:SI
      current_directory(regs, segment);
      break;
    default:
      return Answer::missing;
  }
  return Answer::done;
}

}  // namespace mirald
