// DOS's standard input over the BIOS keyboard buffer, with DOS's own break
// handling, and its standard output, kept apart from the screen.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "machine/keyboard.h"

namespace mirald {

class DosConsole {
 public:
  explicit DosConsole(Keyboard& keyboard);

  // Ctrl-C or Ctrl-Break, which end the program at either input call.
  // Consumes what it found.
  bool take_break();
  // The next character, or nothing while none waits: an extended key gives
  // 0, then its scan code at the next call.
  std::optional<std::uint8_t> read();
  bool waiting() const;

  // Kept up to a bound, as the console's only record.
  void write(std::span<const std::uint8_t> bytes);
  const std::string& written() const { return written_; }

 private:
  Keyboard& keyboard_;
  std::optional<std::uint8_t> pending_scan_;
  std::string written_;
};

}  // namespace mirald
