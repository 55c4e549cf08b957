// The printer on LPT1, with a status that tests can script, and
// the bytes it took.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace mirald {

class WireIn;
class WireOut;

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

  // Where taken bytes go as they come, `piece` bytes at a time; the rest
  // waits for take_new(). None by default.
  static constexpr std::size_t piece = 4096;
  using Output = std::function<void(std::string_view)>;
  void set_output(Output output);

  // The first bytes taken, up to `kept` of them, for a look at the end of a
  // run, and how many were taken in all.
  static constexpr std::size_t kept = std::size_t{1} << 20;
  const std::string& taken() const;
  std::uint64_t taken_count() const;
  // The bytes taken since the last call that no output has had.
  std::string take_new();
  // True when the last byte sent was refused (the program is retrying).
  bool refusing() const;

  // The service side, as INT 17h's table calls it
  // (machine/int17_printer.cpp): LPT1 is port 0, and no other port has a
  // printer. The status after the byte was sent, or as it is.
  std::uint8_t print(std::uint16_t port, std::uint8_t byte);
  std::uint8_t port_status(std::uint16_t port) const;

  // Bytes that the printer of another process took, as if taken here.
  void take(std::string_view bytes);
  // The settings and whether the printer is refusing, for the other
  // process of a PcChild; the bytes taken go apart, through take().
  void save(WireOut& out) const;
  void load(WireIn& in);

 private:
  bool selected_ = false;
  bool out_of_paper_ = false;
  int refuse_count_ = 0;
  std::uint8_t refuse_status_ = 0;
  bool refusing_ = false;
  std::string taken_;
  std::uint64_t taken_count_ = 0;
  std::string pending_;
  Output output_;
  std::uint8_t status() const;
  std::uint8_t send(std::uint8_t byte);
};

}  // namespace mirald
