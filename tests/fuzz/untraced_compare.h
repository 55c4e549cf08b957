// Compares large blocks of memory out of the fuzzer's sight. memcmp goes
// through AddressSanitizer's interceptor and libFuzzer's comparison tracing,
// which look at every call's bytes: for the megabyte that a CPU target
// compares and restores after each input, that was two fifths of its time,
// and the blocks are no input the fuzzer could steer.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__clang__)
#define MIRALD_UNTRACED __attribute__((no_sanitize("address", "coverage")))
#else
#define MIRALD_UNTRACED
#endif

namespace mirald::test {

// The offset of the first byte where a and b differ, or size.
MIRALD_UNTRACED inline std::size_t first_difference(const std::uint8_t* a, const std::uint8_t* b,
                                                    std::size_t size) {
  std::size_t at = 0;
  for (; at + 8 <= size; at += 8) {
    std::uint64_t x, y;
    __builtin_memcpy(&x, a + at, 8);
    __builtin_memcpy(&y, b + at, 8);
    if (x != y) break;
  }
  while (at < size && a[at] == b[at]) ++at;
  return at;
}

}  // namespace mirald::test
