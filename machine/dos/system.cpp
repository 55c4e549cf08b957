/*
 * Answers a program's questions about the machine from three sources: the drive letter given at
 * construction, the host's clock, and the interrupt vectors, read from the PC's memory at each
 * call so that a changed vector shows at once.
 */
#include "machine/dos/system.h"

#include <algorithm>
#include <ctime>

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

std::uint8_t DosSystem::current_drive() const { return static_cast<std::uint8_t>(drive_ - 'A'); }

DosDate DosSystem::date() const {
  const std::tm now = local_now();
  // tm_year counts from 1900 and tm_mon from 0, so 95 and 0 become 1995 and month 1.
  return {static_cast<std::uint16_t>(now.tm_year + 1900), static_cast<std::uint8_t>(now.tm_mon + 1),
          static_cast<std::uint8_t>(now.tm_mday), static_cast<std::uint8_t>(now.tm_wday)};
}

DosTime DosSystem::time() const {
  const std::tm now = local_now();
  // tm_sec can be 60 in a leap second.
  return {static_cast<std::uint8_t>(now.tm_hour), static_cast<std::uint8_t>(now.tm_min),
          static_cast<std::uint8_t>(std::min(now.tm_sec, 59)), 0};
}

DosVersion DosSystem::version() const { return {5, 0}; }

bool DosSystem::break_checking() const { return break_checking_; }

void DosSystem::set_break_checking(bool on) { break_checking_ = on; }

std::uint8_t DosSystem::boot_drive() const { return static_cast<std::uint8_t>(drive_ - 'A' + 1); }

FarPointer DosSystem::vector(std::uint8_t number) const {
  // Four bytes a vector, offset before segment, low bytes first: number 21h lies at 84h.
  const std::uint8_t* entry = memory_ + number * 4;
  return {static_cast<std::uint16_t>(entry[2] | entry[3] << 8),
          static_cast<std::uint16_t>(entry[0] | entry[1] << 8)};
}

DosResult<std::string> DosSystem::current_directory(std::uint8_t drive) const {
  // With drive 'C', 0 and 3 pass and 2 is refused.
  if (drive != 0 && drive != boot_drive()) return DosError{dos_error::invalid_drive};
  return std::string();
}

}  // namespace mirald
