// The two adapters behind open_cpu_engine, one file each.
#pragma once

#include <memory>
#include <mutex>

#include "machine/cpu_engine.h"

namespace mirald {

std::unique_ptr<CpuEngine> open_unicorn_engine(std::size_t size, std::uint64_t window_begin,
                                               std::uint64_t window_end, const CpuHooks& hooks);
// Only in the programs that link mirald_interpreter (tests and fuzzers, in
// a build with libx86emu), null elsewhere: mirald itself carries Unicorn
// alone and loads no libx86emu at its start.
[[gnu::weak]] std::unique_ptr<CpuEngine> open_interpreter_engine(std::size_t size,
                                                                 std::uint64_t window_begin,
                                                                 std::uint64_t window_end,
                                                                 const CpuHooks& hooks);

// The state of the last engine of a kind to close, kept for the next one of
// the same shape: clearing a state costs less than making one.
template <class State>
class SpareState {
 public:
  static SpareState& of_kind() {
    static SpareState spare;
    return spare;
  }

  // The kept state if `fits` takes it, else null and the state stays kept.
  template <class Fits>
  std::unique_ptr<State> take(Fits fits) {
    const std::lock_guard guard(lock_);
    if (spare_ && fits(*spare_)) return std::move(spare_);
    return nullptr;
  }

  void keep(std::unique_ptr<State> state) {
    const std::lock_guard guard(lock_);
    spare_ = std::move(state);
  }

 private:
  std::mutex lock_;
  std::unique_ptr<State> spare_;
};

}  // namespace mirald
