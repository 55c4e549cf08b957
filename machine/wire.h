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
#include <vector>

namespace mirald {

class WireOut {
 public:
  void put(std::uint64_t value, int bytes);
  void put_bool(bool value) { put(value, 1); }
  // The length in 4 bytes, then the bytes.
  void put(std::string_view bytes);
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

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
