/*
 * Takes or refuses bytes sent to an emulated printer port and answers with a status byte. A byte
 * for port 0 goes from print() through send(), which checks the settings, to take(), which counts
 * and stores it. Stored bytes leave through the output callback or take_new(), which empty the
 * same buffer. save() and load() carry the settings but not the bytes.
 */
#include "machine/printer.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "machine/wire.h"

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

void Printer::set_output(Output output) { output_ = std::move(output); }

const std::string& Printer::taken() const { return taken_; }

std::uint64_t Printer::taken_count() const { return taken_count_; }

std::string Printer::take_new() { return std::exchange(pending_, {}); }

void Printer::take(std::string_view bytes) {
  taken_count_ += bytes.size();
  // Fills taken_ up to its limit and drops the rest: with 1048570 bytes held, ten more add six,
  // while the count still rises by ten.
  taken_.append(bytes.substr(0, kept - std::min(kept, taken_.size())));
  pending_.append(bytes);
  // The output gets everything pending, which can exceed one piece, as a view that is valid only
  // during the call.
  if (output_ && pending_.size() >= piece) output_(std::exchange(pending_, {}));
}

bool Printer::refusing() const { return refusing_; }

std::uint8_t Printer::status() const {
  if (!selected_) return io_error;
  if (out_of_paper_) return selected | out_of_paper;
  return not_busy | selected;
}

std::uint8_t Printer::send(std::uint8_t byte) {
  // Set first, so that both kinds of refusal below leave it true.
  refusing_ = true;
  if (!selected_ || out_of_paper_) return status();
  if (refuse_count_ > 0) {
    // A refusal for lack of selection or paper returns earlier and uses up none of this count.
    --refuse_count_;
    return selected | refuse_status_;
  }
  refusing_ = false;
  const char ch = static_cast<char>(byte);
  take({&ch, 1});
  return status();
}

std::uint8_t Printer::print(std::uint16_t port, std::uint8_t byte) {
  return port != 0 ? no_port : send(byte);
}

std::uint8_t Printer::port_status(std::uint16_t port) const {
  return port != 0 ? no_port : status();
}

// Each save and load names every member, so that one added later does not
// compile until it is carried here or said to stay behind.
void Printer::save(WireOut& out) const {
  const auto& [is_selected, is_out_of_paper, refuse_count, refuse_status, refusing, taken,
               taken_count, pending, output] = *this;
  (void)taken, (void)taken_count, (void)pending, (void)output;
  out.put_bool(is_selected);
  out.put_bool(is_out_of_paper);
  out.put(static_cast<std::uint32_t>(refuse_count), 4);
  out.put(refuse_status, 1);
  out.put_bool(refusing);
}

void Printer::load(WireIn& in) {
  auto& [is_selected, is_out_of_paper, refuse_count, refuse_status, refusing, taken, taken_count,
         pending, output] = *this;
  (void)taken, (void)taken_count, (void)pending, (void)output;
  // The reads must keep the order in which save() writes.
  is_selected = in.get_bool();
  is_out_of_paper = in.get_bool();
  refuse_count = in.get_int(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  refuse_status = static_cast<std::uint8_t>(in.get(1));
  refusing = in.get_bool();
}

}  // namespace mirald
