// Why a copy cannot be made: a bad option or name, a text that a copy cannot
// carry, or a failed write. A fault in the text says where it lies.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

namespace mirald::maker {

// 1-based, counted in characters of the input text; lines end with LF.
struct TextPosition {
  std::size_t line;
  std::size_t column;
  bool operator==(const TextPosition&) const = default;
};

class MakeError : public std::runtime_error {
 public:
  explicit MakeError(const std::string& message, std::optional<TextPosition> position = {})
      : std::runtime_error(message), position_(position) {}

  const std::optional<TextPosition>& position() const { return position_; }

 private:
  std::optional<TextPosition> position_;
};

}  // namespace mirald::maker
