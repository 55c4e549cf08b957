// The control bytes of a text outside the copy: the screen shows nothing for
// them and a terminal would act on them, so `mirald text` writes each as its
// Unicode control picture (U+2401 SYMBOL FOR START OF HEADING for 01h, up to
// U+241F for 1Fh) and `mirald make` reads the picture back as the byte.
// TAB, LF and FF, and the CR of a CR LF, shape the text and stay themselves.
#pragma once

#include <cstdint>
#include <optional>

namespace mirald::maker {

constexpr char32_t control_pictures = 0x2400;  // SYMBOL FOR NULL, the picture of 00h

// Whether the byte stands as itself outside a copy (a CR only before a LF).
constexpr bool shapes_text(std::uint8_t b) { return b == '\t' || b == '\n' || b == '\f'; }

// The picture of a control byte below 20h.
constexpr char32_t control_picture(std::uint8_t b) { return control_pictures + b; }

// The byte that `c` pictures, for the pictures that `mirald text` writes.
constexpr std::optional<std::uint8_t> pictured_byte(char32_t c) {
  if (c < control_pictures || c >= control_pictures + 0x20) return std::nullopt;
  const auto b = static_cast<std::uint8_t>(c - control_pictures);
  if (shapes_text(b)) return std::nullopt;
  return b;
}

}  // namespace mirald::maker
