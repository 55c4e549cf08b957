/*
 * Packs numbers and strings into a growing byte vector, and unpacks them from a view that shrinks
 * from the front as it is read. The bytes carry no field types or widths, so a reader must make
 * its calls in the order and with the widths that the writer used. Every read goes through
 * get(int) or get_bytes, which check what is left before they touch it.
 */
#include "machine/wire.h"

#include <algorithm>

namespace mirald {

void WireOut::put(std::uint64_t value, int bytes) {
  const std::size_t at = bytes_.size();
  bytes_.resize(at + static_cast<std::size_t>(bytes));
  for (int i = 0; i < bytes; ++i) bytes_[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void WireOut::put(std::string_view bytes) {
  put(bytes.size(), 4);
  // As bytes: from char the copy would go one element at a time.
  const auto* first = reinterpret_cast<const std::uint8_t*>(bytes.data());
  bytes_.insert(bytes_.end(), first, first + bytes.size());
}

// `bytes` must lie within 0 to 8, as a wider shift is undefined. The bytes 34h 12h read as 1234h.
// A short message throws before rest_ moves.
std::uint64_t WireIn::get(int bytes) {
  if (rest_.size() < static_cast<std::size_t>(bytes)) throw WireError("a message ends early");
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= std::uint64_t{rest_[i]} << (8 * i);
  rest_ = rest_.subspan(static_cast<std::size_t>(bytes));
  return value;
}

std::uint64_t WireIn::get(int bytes, std::uint64_t min, std::uint64_t max) {
  const std::uint64_t value = get(bytes);
  if (value < min || value > max) throw WireError("a number out of its range");
  return value;
}

int WireIn::get_int(int min, int max) {
  // The cast makes FF FF FF FF into -1, so the range has to be compared after it, on the signed
  // value.
  const auto value = static_cast<std::int32_t>(get(4));
  if (value < min || value > max) throw WireError("a number out of its range");
  return value;
}

bool WireIn::get_bool() { return get(1, 0, 1) != 0; }

// The view returned points into the span given to the constructor and is valid only as long as
// those bytes are.
std::string_view WireIn::get_bytes(std::size_t count) {
  if (rest_.size() < count) throw WireError("a message ends early");
  const std::string_view bytes(reinterpret_cast<const char*>(rest_.data()), count);
  rest_ = rest_.subspan(count);
  return bytes;
}

std::string_view WireIn::get_string(std::size_t max) {
  const std::uint64_t size = get(4);
  if (size > max) throw WireError("a string longer than its bound");
  return get_bytes(static_cast<std::size_t>(size));
}

std::string_view WireIn::get_text(std::size_t max) {
  const std::string_view text = get_string(max);
  if (std::any_of(text.begin(), text.end(), [](char c) {
        // A plain char may be signed, and bytes from 80h up would then compare as below 20h and be
        // refused. TAB, CR and LF are refused as well.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
      }))
    throw WireError("a control character in a text");
  return text;
}

void WireIn::end() const {
  if (!rest_.empty()) throw WireError("bytes past the end of a message");
}

}  // namespace mirald
