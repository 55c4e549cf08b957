// A copy running in the emulated PC with its instructions counted, taken
// from one wait for input to the next: the program's start-up, one turn of
// its main loop, one turn that reads a key.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "bench/bench_texts.h"
#include "machine/keyboard.h"
#include "machine/pc.h"

namespace mirald::bench {

// The copy of `text` that the benchmarks run, with or without the mouse.
std::vector<std::uint8_t> bench_copy(const Text& text, bool mouse = true);

class CountedRun {
 public:
  // Starts the copy and runs it to its first wait: start-up, the text's
  // preparation and the first repaint. `mouse`: a mouse driver answers.
  CountedRun(std::span<const std::uint8_t> copy, bool mouse);

  std::uint64_t start_up() const { return start_up_; }
  // One turn of the main loop with nothing to read: a repaint and an idle
  // poll, from the poll's DOS status call to the next one.
  std::uint64_t idle_turn();
  // The turn that reads `key` and runs its command, then repaints.
  std::uint64_t turn_with(Key key);

  // The REP repetitions of the last turn (or of the start-up), which the
  // counts above leave out.
  std::uint64_t repetitions() const { return repetitions_; }

  Pc& pc() { return *pc_; }

 private:
  std::uint64_t run_to_wait();

  std::unique_ptr<Pc> pc_;
  std::uint64_t start_up_ = 0, repetitions_ = 0;
};

}  // namespace mirald::bench
