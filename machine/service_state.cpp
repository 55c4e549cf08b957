/*
 * Turns the state of each service into a flat run of bytes and back. The bytes carry no tags, so a
 * load has to read the same fields, in the same order and widths, as the matching save put them.
 * WireOut appends to one vector, while WireIn takes bytes off the front of its span and throws
 * WireError when too few are left. A load assigns as it reads, so after a throw the object may
 * hold part old and part new state.
 */
#include "machine/service_state.h"

#include <algorithm>
#include <tuple>

namespace mirald {
namespace {

// The most keys the wire carries: far more than a BIOS buffer holds.
constexpr std::uint64_t max_keys = 4096;

}  // namespace

void WireOut::put(std::uint64_t value, int bytes) {
  // Lowest byte first, whatever the host's own order: put(0x1234, 2) appends 34h, then 12h. Bits
  // above the given width are dropped.
  for (int i = 0; i < bytes; ++i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void WireOut::put(std::string_view bytes) {
  // The length goes ahead in four bytes, since nothing marks the end of the string.
  put(bytes.size(), 4);
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

std::uint64_t WireIn::get(int bytes) {
  if (rest_.size() < static_cast<std::size_t>(bytes)) throw WireError("the state ends early");
  std::uint64_t value = 0;
  // Widened before the shift: a byte would otherwise become an int, too narrow for the shifts of
  // 32 and more in an 8-byte value.
  for (int i = 0; i < bytes; ++i) value |= std::uint64_t{rest_[i]} << (8 * i);
  rest_ = rest_.subspan(static_cast<std::size_t>(bytes));
  return value;
}

std::string_view WireIn::get_bytes(std::size_t count) {
  if (rest_.size() < count) throw WireError("the state ends early");
  // The view points into the bytes that WireIn was given, so it is good only as long as they are.
  const std::string_view bytes(reinterpret_cast<const char*>(rest_.data()), count);
  rest_ = rest_.subspan(count);
  return bytes;
}

void ServiceState::save(const Keyboard& keyboard, WireOut& out) {
  // Capped at the limit that load() checks, so a longer buffer arrives as its first 4096 keys
  // instead of being refused.
  out.put(std::min<std::uint64_t>(keyboard.buffer_.size(), max_keys), 4);
  std::uint64_t sent = 0;
  for (const Key& key : keyboard.buffer_) {
    // Compares before it counts, so the loop stops at key 4097 and the keys sent match the count
    // above.
    if (sent++ == max_keys) break;
    out.put(key.ch, 1);
    out.put(key.scan, 1);
  }
  out.put(keyboard.break_flag_, 1);
}

void ServiceState::load(Keyboard& keyboard, WireIn& in) {
  const std::uint64_t count = in.get(4);
  if (count > max_keys) throw WireError("too many keys");
  keyboard.buffer_.clear();
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto ch = static_cast<std::uint8_t>(in.get(1));
    keyboard.buffer_.push_back({ch, static_cast<std::uint8_t>(in.get(1))});
  }
  keyboard.break_flag_ = in.get(1) != 0;
}

void ServiceState::save(const Mouse& mouse, WireOut& out) {
  out.put(static_cast<std::uint32_t>(mouse.x_), 4);
  out.put(static_cast<std::uint32_t>(mouse.y_), 4);
  out.put(static_cast<std::uint32_t>(mouse.held_), 4);
  out.put(mouse.position_sets_, 8);
  // Presses, then releases, with no counts between them: both sides need tables of the same size.
  for (const auto* table : {&mouse.presses_, &mouse.releases_}) {
    for (const auto& t : *table) {
      out.put(t.count, 2);
      out.put(static_cast<std::uint32_t>(t.x), 4);
      out.put(static_cast<std::uint32_t>(t.y), 4);
    }
  }
}

void ServiceState::load(Mouse& mouse, WireIn& in) {
  // Goes through 32 bits with a sign, so that a negative number survives: FFFFFFFFh comes back as
  // -1.
  const auto signed_int = [&] { return static_cast<int>(static_cast<std::int32_t>(in.get(4))); };
  mouse.x_ = signed_int();
  mouse.y_ = signed_int();
  mouse.held_ = signed_int();
  mouse.position_sets_ = in.get(8);
  for (auto* table : {&mouse.presses_, &mouse.releases_}) {
    for (auto& t : *table) {
      t.count = static_cast<std::uint16_t>(in.get(2));
      t.x = signed_int();
      t.y = signed_int();
    }
  }
}

void ServiceState::save(const Printer& printer, WireOut& out) {
  out.put(printer.selected_, 1);
  out.put(printer.out_of_paper_, 1);
  out.put(static_cast<std::uint32_t>(printer.refuse_count_), 4);
  out.put(printer.refuse_status_, 1);
  out.put(printer.refusing_, 1);
}

void ServiceState::load(Printer& printer, WireIn& in) {
  printer.selected_ = in.get(1) != 0;
  printer.out_of_paper_ = in.get(1) != 0;
  printer.refuse_count_ = static_cast<int>(static_cast<std::int32_t>(in.get(4)));
  printer.refuse_status_ = static_cast<std::uint8_t>(in.get(1));
  printer.refusing_ = in.get(1) != 0;
}

void ServiceState::save(const Video& video, WireOut& out) {
  out.put(static_cast<std::uint32_t>(video.mode_), 4);
  out.put(static_cast<std::uint32_t>(video.cursor_.row), 4);
  out.put(static_cast<std::uint32_t>(video.cursor_.column), 4);
  out.put(video.border_, 1);
  out.put(video.palette_count_, 8);
  out.put(video.palette_.size(), 4);
  for (const auto& [bh, bl] : video.palette_) {
    out.put(bh, 1);
    out.put(bl, 1);
  }
  const Video::Screen screen = video.screen();
  out.put({reinterpret_cast<const char*>(screen.data()), screen.size()});
}

void ServiceState::load(Video& video, WireIn& in) {
  const auto signed_int = [&] { return static_cast<int>(static_cast<std::int32_t>(in.get(4))); };
  const int mode = signed_int();
  // Checked before the first assignment, so a bad mode leaves `video` as it was.
  if (mode != 3 && mode != 7) throw WireError("no such video mode");
  video.mode_ = mode;
  video.cursor_.row = signed_int();
  video.cursor_.column = signed_int();
  video.border_ = static_cast<std::uint8_t>(in.get(1));
  video.palette_count_ = in.get(8);
  const std::uint64_t calls = in.get(4);
  if (calls > Video::kept_palette_calls) throw WireError("too many palette calls");
  video.palette_.clear();
  for (std::uint64_t i = 0; i < calls; ++i) {
    // Read in a statement of its own: the order in which a call's arguments are evaluated is
    // unspecified, and bh comes first on the wire.
    const auto bh = static_cast<std::uint8_t>(in.get(1));
    video.palette_.emplace_back(bh, static_cast<std::uint8_t>(in.get(1)));
  }
  const std::string_view screen = in.get_bytes(in.get(4));
  // The copy below writes as many bytes as arrived straight into the PC's memory, so only the
  // exact size of a screen will do.
  if (screen.size() != std::tuple_size_v<Video::Screen>)
    throw WireError("a screen of another size");
  std::copy(screen.begin(), screen.end(), video.memory_ + video.base());
}

void ServiceState::save(const std::vector<ServiceFunction>& missing, WireOut& out) {
  // The count has one byte, so the list may hold at most 255 entries; 256 would read back as 0.
  out.put(missing.size(), 1);
  for (const ServiceFunction& call : missing) {
    out.put(call.interrupt, 1);
    out.put(call.function, 2);
  }
}

void ServiceState::load(std::vector<ServiceFunction>& missing, WireIn& in) {
  const std::uint64_t count = in.get(1);
  if (count > max_missing_services) throw WireError("too many missing functions");
  missing.clear();
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto interrupt = static_cast<std::uint8_t>(in.get(1));
    missing.push_back({interrupt, static_cast<std::uint16_t>(in.get(2))});
  }
}

void ServiceState::took(Printer& printer, std::string_view bytes) { printer.take(bytes); }

}  // namespace mirald
