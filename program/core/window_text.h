// Fixed-size texts of the image (window texts, the bottom bar), written as
// rows of string literals and stored without their NUL terminators.
#pragma once

#include <stddef.h>

template <size_t Rows, size_t Width>
struct WindowText {
  char cells[Rows * Width];
};

template <size_t N, typename... Rest>
consteval WindowText<1 + sizeof...(Rest), N - 1> window_text(const char (&first)[N],
                                                             const Rest&... rest) {
  static_assert(((sizeof(Rest) == N) && ...), "every row of a window has its width");
  WindowText<1 + sizeof...(Rest), N - 1> text{};
  const char* rows[] = {first, rest...};
  for (size_t r = 0; r < 1 + sizeof...(Rest); ++r)
    for (size_t c = 0; c + 1 < N; ++c) text.cells[r * (N - 1) + c] = rows[r][c];
  return text;
}
