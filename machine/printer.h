// The printer on LPT1 (INT 17h), with a status that tests can script, and
// the bytes it took.
#pragma once

#include <cstdint>
#include <string>

#include "machine/service_call.h"

namespace mirald {

class Printer {
 public:
  // Status bits as the BIOS reports them.
  static constexpr std::uint8_t time_out = 0x01;
  static constexpr std::uint8_t io_error = 0x08;
  static constexpr std::uint8_t selected = 0x10;
  static constexpr std::uint8_t out_of_paper = 0x20;
  static constexpr std::uint8_t not_busy = 0x80;

  // A printer that is absent or not selected refuses everything.
  void set_selected(bool on);
  // The next `count` bytes sent are refused with `status` (time_out,
  // io_error or out_of_paper) before the printer takes bytes again.
  void refuse_next(int count, std::uint8_t status);
  // Selected but out of paper: every byte is refused until cleared.
  void set_out_of_paper(bool on);

  // Every byte taken so far, and the ones taken since the last call.
  const std::string& taken() const;
  std::string take_new();
  // True when the last byte sent was refused (the program is retrying).
  bool refusing() const;

  Answer interrupt(Regs& regs);

 private:
  bool selected_ = false;
  bool out_of_paper_ = false;
  int refuse_count_ = 0;
  std::uint8_t refuse_status_ = 0;
  bool refusing_ = false;
  std::string taken_;
  std::size_t reported_ = 0;
  std::uint8_t status() const;
  std::uint8_t send(std::uint8_t byte);
};

}  // namespace mirald
