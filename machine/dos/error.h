// DOS error codes, returned in AX with the carry flag set, and the answer
// of a DOS service: a result or one of them.
#pragma once

#include <cstdint>
#include <utility>
#include <variant>

namespace mirald {

namespace dos_error {
inline constexpr std::uint16_t invalid_function = 1;
inline constexpr std::uint16_t file_not_found = 2;
inline constexpr std::uint16_t path_not_found = 3;
inline constexpr std::uint16_t too_many_open_files = 4;
inline constexpr std::uint16_t access_denied = 5;
inline constexpr std::uint16_t invalid_handle = 6;
inline constexpr std::uint16_t invalid_access = 12;
inline constexpr std::uint16_t invalid_drive = 15;
inline constexpr std::uint16_t disk_full = 0x27;
}  // namespace dos_error

struct DosError {
  std::uint16_t code;
};

template <class T = std::monostate>
struct DosResult {
  DosResult() = default;
  DosResult(T result) : value(std::move(result)) {}
  DosResult(DosError e) : error(e.code) {}

  explicit operator bool() const { return error == 0; }

  T value{};
  std::uint16_t error = 0;  // 0 when the service succeeded
};

}  // namespace mirald
