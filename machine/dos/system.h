// DOS's calls about the system rather than a device (INT 21h 19h, 2Ah, 2Ch,
// 30h, 33h, 35h and 47h): the current drive and directory, the host's date
// and time, the version, the Ctrl-Break flag and the interrupt vectors.
#pragma once

#include <cstdint>
#include <span>

#include "machine/service_call.h"

namespace mirald {

class DosSystem {
 public:
  // `memory` is the PC's first megabyte, where the vectors lie; `drive` is
  // the current drive, 'A' to 'Z', whose current directory is its root.
  DosSystem(const std::uint8_t* memory, char drive);

  // `segment` is the caller's data segment (DS), for the buffer at SI.
  Answer interrupt(Regs& regs, std::span<std::uint8_t> segment);

 private:
  const std::uint8_t* memory_;
  char drive_;
  // Kept for the program that asks it back; DOS's keyboard calls check for
  // a break either way.
  bool break_checking_ = false;
  void control_break(Regs& regs);
  void current_directory(Regs& regs, std::span<std::uint8_t> segment) const;
};

}  // namespace mirald
