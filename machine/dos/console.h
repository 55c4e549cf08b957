// DOS's standard-input calls (INT 21h 08h and 0Bh) over the BIOS keyboard
// buffer, with DOS's own break handling.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "machine/keyboard.h"
#include "machine/service_call.h"

namespace mirald {

class DosConsole {
 public:
  explicit DosConsole(Keyboard& keyboard);

  // 08h: the next character in AL; an extended key gives 0, then its scan
  // code at the next call. 0Bh: AL = 0xFF when a character waits, 0 when
  // none does. Ctrl-C or Ctrl-Break ends the program at either call.
  Answer interrupt(Regs& regs);

  // 02h: the character in DL. 09h: the string at DS:DX up to '$'; AL =
  // '$'. Kept up to a bound, as the console's only record.
  Answer output(Regs& regs, std::span<const std::uint8_t> segment);
  const std::string& written() const { return written_; }

 private:
  Keyboard& keyboard_;
  std::optional<std::uint8_t> pending_scan_;
  std::string written_;
  void write(std::uint8_t ch);
  Answer read(Regs& regs);
};

}  // namespace mirald
