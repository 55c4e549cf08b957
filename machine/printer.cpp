#include "machine/printer.h"

namespace mirald {
namespace {

// What the BIOS reports for a port with no printer behind it.
constexpr std::uint8_t no_port = Printer::io_error;

}  // namespace

void Printer::set_selected(bool on) { selected_ = on; }

void Printer::refuse_next(int count, std::uint8_t status) {
  refuse_count_ = count;
  refuse_status_ = status;
}

void Printer::set_out_of_paper(bool on) { out_of_paper_ = on; }

const std::string& Printer::taken() const { return taken_; }

std::string Printer::take_new() {
  std::string fresh = taken_.substr(reported_);
  reported_ = taken_.size();
  return fresh;
}

bool Printer::refusing() const { return refusing_; }

std::uint8_t Printer::status() const {
  if (!selected_) return io_error;
  if (out_of_paper_) return selected | out_of_paper;
  return not_busy | selected;
}

std::uint8_t Printer::send(std::uint8_t byte) {
  refusing_ = true;
  if (!selected_ || out_of_paper_) return status();
  if (refuse_count_ > 0) {
    --refuse_count_;
    return selected | refuse_status_;
  }
  refusing_ = false;
  taken_.push_back(static_cast<char>(byte));
  return status();
}

void Printer::interrupt(Regs& regs) {
  const std::uint8_t function = regs.ax >> 8;
  if (function > 2) return;
  std::uint8_t result;
  if (regs.dx != 0) {
    result = no_port;
  } else if (function == 0) {
    result = send(regs.ax & 0xFF);
  } else {
    result = status();
  }
  regs.ax = static_cast<std::uint16_t>((result << 8) | (regs.ax & 0xFF));
}

}  // namespace mirald
