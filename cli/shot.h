// Drives a PC headless through an input script: one token each time the
// program waits for input, until the script is used up and the program
// waits again, or the program ends.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "cli/script.h"
#include "machine/machine.h"

namespace mirald::cli {

// A copy that runs this many blocks, or this long, without asking for
// input is stuck. The time bounds a copy whose blocks are slow, as when it
// keeps rewriting its own code.
constexpr std::uint64_t default_budget = 50'000'000;
constexpr std::chrono::seconds default_time_limit{10};

struct ShotResult {
  enum class Outcome {
    waiting,      // the script is used up and the program waits for more
    ended,        // the program ended (tokens may be left over)
    over_budget,  // `budget` blocks ran without a wait
    crashed,      // see message
  };
  Outcome outcome = Outcome::waiting;
  std::size_t tokens_used = 0;
  std::string message;  // the crash message, or the budget message
};

// `on_waiting` runs each time the program waits and once when it ends, so
// that output it sent can be handed on.
ShotResult run_script(Machine& pc, std::span<const Token> script,
                      std::uint64_t budget = default_budget,
                      const std::function<void()>& on_waiting = {},
                      std::chrono::steady_clock::duration time_limit = default_time_limit);

}  // namespace mirald::cli
