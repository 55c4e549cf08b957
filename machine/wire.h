// Bytes on the channel between the emulated PC's child process and its
// parent: numbers little-endian in a fixed width, byte strings with a
// length in front. The reader checks every count against what is left and
// against a bound of its own, so bytes from a hostile child can make it
// throw WireError and nothing else.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace mirald {

class WireOut {
 public:
  // Room for `capacity` bytes before any is put: a message is built
  // without growing.
  explicit WireOut(std::size_t capacity = 0) { bytes_.reserve(capacity); }
  void put(std::uint64_t value, int bytes);
  void put_bool(bool value) { put(value, 1); }
  // The length in 4 bytes, then the bytes.
  void put(std::string_view bytes);
  // What `write` puts, as put(std::string_view) would write it: built in
  // place rather than apart and copied.
  template <typename Write>
  void put_sized(Write&& write) {
    const std::size_t at = bytes_.size();
    put(0, 4);
    write(*this);
    const std::size_t size = bytes_.size() - at - 4;
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<std::uint8_t>(size >> (8 * i));
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t> take() && { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

struct WireError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class WireIn {
 public:
  explicit WireIn(std::span<const std::uint8_t> bytes) : rest_(bytes) {}
  std::uint64_t get(int bytes);
  // A number that must lie within [min, max].
  std::uint64_t get(int bytes, std::uint64_t min, std::uint64_t max);
  // A 4-byte signed number that must lie within [min, max].
  int get_int(int min, int max);
  bool get_bool();
  // `count` bytes as they stand.
  std::string_view get_bytes(std::size_t count);
  // A byte string as WireOut::put writes it, of at most `max` bytes.
  std::string_view get_string(std::size_t max);
  // The same, holding no control character: text a person will read.
  std::string_view get_text(std::size_t max);
  bool at_end() const { return rest_.empty(); }
  // Throws unless every byte has been read.
  void end() const;

 private:
  std::span<const std::uint8_t> rest_;
};

}  // namespace mirald
