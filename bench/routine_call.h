// Calls one routine of a copy on the CPU engine by itself, outside the
// emulated PC, and counts the instructions that it executes up to its
// return. Only for routines that work on memory alone: an interrupt call
// is an error here, since no DOS or BIOS answers it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace mirald::bench {

class RoutineCall {
 public:
  // `segment` is the program's 64 KB segment, PSP at offset 0, as
  // Pc::segment_memory() shows it.
  explicit RoutineCall(std::span<const std::uint8_t> segment);
  ~RoutineCall();
  RoutineCall(const RoutineCall&) = delete;
  RoutineCall& operator=(const RoutineCall&) = delete;

  // Runs the near routine at `address` as the program's 32-bit CALL does
  // and returns the instructions executed in the segment, its RET included;
  // REP repetitions apart.
  // Throws std::runtime_error when it faults, calls an interrupt or does
  // not return.
  std::uint64_t call(std::uint16_t address);

  // The REP repetitions of the last call.
  std::uint64_t repetitions() const;

  std::span<std::uint8_t> segment();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace mirald::bench
