// DOS's calls about the system rather than a device: the current drive and
// directory, the host's date and time, the version, the Ctrl-Break flag and
// the interrupt vectors.
#pragma once

#include <cstdint>
#include <string>

#include "machine/dos/error.h"

namespace mirald {

struct DosDate {
  std::uint16_t year = 0;
  std::uint8_t month = 0, day = 0;
  std::uint8_t weekday = 0;  // 0 Sunday
};

struct DosTime {
  std::uint8_t hour = 0, minute = 0, second = 0, hundredths = 0;
};

struct DosVersion {
  std::uint8_t major = 0, minor = 0;
};

struct FarPointer {
  std::uint16_t segment = 0, offset = 0;
};

class DosSystem {
 public:
  // `memory` is the PC's first megabyte, where the vectors lie; `drive` is
  // the current drive, 'A' to 'Z', whose current directory is its root.
  DosSystem(const std::uint8_t* memory, char drive);

  // 0 for A.
  std::uint8_t current_drive() const;
  // The host's local date, and its time to the second.
  DosDate date() const;
  DosTime time() const;
  // 5.0, as reported and as true.
  DosVersion version() const;
  // Kept for the program that asks it back; DOS's keyboard calls check for
  // a break either way.
  bool break_checking() const;
  void set_break_checking(bool on);
  // The drive DOS started from, 1 for A: the current one.
  std::uint8_t boot_drive() const;
  FarPointer vector(std::uint8_t number) const;
  // The current directory of a drive (0 the current one, 1 for A) without
  // its drive and leading backslash: every drive's is its root.
  DosResult<std::string> current_directory(std::uint8_t drive) const;

 private:
  const std::uint8_t* memory_;
  char drive_;
  bool break_checking_ = false;
};

}  // namespace mirald
