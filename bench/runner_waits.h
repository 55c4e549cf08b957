// What the benchmarks look for and type when they drive a copy in a terminal,
// and how long they wait for it.
#pragma once

#include <chrono>
#include <string_view>

#include "tests/support/child_process.h"

namespace mirald::bench {

// Ends the copy's first full screen.
inline constexpr std::string_view bottom_bar = " ESC=Sortie F1=Aide";
inline constexpr std::string_view page_down_key = "\x1b[6~", page_up_key = "\x1b[5~";
// The runner paints a screen in one write; a pause this long ends it.
inline constexpr test::milliseconds paint_pause{100};
inline constexpr test::milliseconds key_pause{20};
inline constexpr test::milliseconds start_limit{10'000};
inline constexpr test::milliseconds key_limit{2'000};
inline constexpr test::milliseconds dosbox_limit{30'000};

inline double seconds(test::Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace mirald::bench
