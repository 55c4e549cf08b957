// DOS's standard-input calls (INT 21h 08h and 0Bh) over the BIOS keyboard
// buffer, with DOS's own break handling.
#pragma once

#include <cstdint>
#include <optional>

#include "machine/keyboard.h"

namespace mirald {

class DosConsole {
 public:
  enum class Result {
    done,        // AL holds the answer
    no_key,      // nothing typed yet (for 0Bh AL = 0 is the answer too)
    break_seen,  // Ctrl-C or Ctrl-Break: DOS ends the program
  };

  explicit DosConsole(Keyboard& keyboard);

  // 0Bh: AL = 0xFF when a character waits, 0 when none does.
  Result status(std::uint8_t& al);
  // 08h: the next character; an extended key gives 0, then its scan code
  // at the next call.
  Result read(std::uint8_t& al);

 private:
  Keyboard& keyboard_;
  std::optional<std::uint8_t> pending_scan_;
};

}  // namespace mirald
