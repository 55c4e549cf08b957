/*
 * Makes a copy of a text and runs it in an emulated PC, counting by the difference of running
 * totals between two waits for input. The constructor runs to the first wait, so that idle_turn
 * and turn_with both set out from a waiting copy.
 */
#include "bench/counted_run.h"

#include <filesystem>
#include <stdexcept>

#include "maker/copy_maker.h"

namespace mirald::bench {
namespace {

// A turn takes a few thousand blocks; a full segment's start-up a few
// hundred thousand.
constexpr std::uint64_t slice_blocks = 1'000'000;
// At a million blocks a slice, a copy that never waits is given up after at most 100 million
// blocks.
constexpr int slices_before_stuck = 100;

}  // namespace

std::vector<std::uint8_t> bench_copy(const Text& text, bool mouse) {
  maker::CopyOptions options;
  options.program_name = "BENCH.COM";
  options.text_name = "BENCH.TXT";
  options.encoding = maker::TextEncoding::cp437;
  options.mouse = mouse;
  return maker::make_copy(text, options).bytes;
}

CountedRun::CountedRun(std::span<const std::uint8_t> copy, bool mouse) {
  PcOptions options;
  options.mouse = mouse;
  options.dir = std::filesystem::temp_directory_path();
  options.count_instructions = true;
  pc_ = std::make_unique<Pc>(copy, options);
  start_up_ = run_to_wait();
}

std::uint64_t CountedRun::idle_turn() { return run_to_wait(); }

std::uint64_t CountedRun::turn_with(Key key) {
  // The key is queued before the PC runs on, so that the coming turn can find it.
  pc_->keyboard().push(key);
  return run_to_wait();
}

std::uint64_t CountedRun::run_to_wait() {
  const std::uint64_t before = pc_->instructions(), repeated = pc_->repetitions();
  for (int slice = 0; slice < slices_before_stuck; ++slice) {
    switch (pc_->run(slice_blocks)) {
      case Stop::waiting:
        repetitions_ = pc_->repetitions() - repeated;
        return pc_->instructions() - before;
      // Neither stop ends the turn: the count goes on from the same starting totals, and only the
      // slice is used up.
      case Stop::slice:
      case Stop::idle:
        continue;
      case Stop::ended:
        throw std::runtime_error("the copy ended instead of waiting for input");
      case Stop::crashed:
        throw std::runtime_error(pc_->crash_message());
    }
  }
  throw std::runtime_error("the copy never waits for input");
}

}  // namespace mirald::bench
