// The Unicorn engine that a PC runs on, its memory, and what it has
// translated.
//
// Translations are kept from one run to the next and from one PC to the
// next: Unicorn drops those that the program writes over itself, and the
// engine drops those of a page that the host has changed. Unicorn 2.0.1
// keeps all the code it has ever generated in one buffer of a gigabyte
// that only a full flush empties (a flush that touches the whole buffer),
// and a program that keeps writing over the code it runs fills it until
// Unicorn crashes the host (Unicorn issue 1946). So the engine counts what
// it translates, a block when it first runs and again once written over,
// and an engine that has translated too much is renewed long before.
//
// Hooks that Unicorn is given cannot be removed without dropping every
// translation that calls them, so the engine's own hooks stay for good
// and pass interrupts and blocks on to the PC that runs now.
#pragma once

#include <unicorn/unicorn.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace mirald {

class CpuEngine {
 public:
  using InterruptHandler = void (*)(void* client, std::uint32_t intno);
  using BlockHandler = void (*)(void* client, std::uint64_t address);

  // A 16-bit engine over `size` bytes of memory, in the state of a newly
  // opened engine with all of its memory zero; the last engine of the same
  // memory to be closed is taken up again with what it has translated.
  // [device_begin, device_end), memory that is written all the time and
  // never run (a screen buffer), is reached through callbacks rather than as
  // RAM: Unicorn 2.0.1 looks up its translated code at every write into RAM,
  // at the cost of a few allocations. Code cannot run there. Interrupts and
  // blocks go to the handlers. Throws std::runtime_error.
  CpuEngine(std::size_t size, std::uint64_t device_begin, std::uint64_t device_end, void* client,
            InterruptHandler on_interrupt, BlockHandler on_block);
  ~CpuEngine();
  CpuEngine(const CpuEngine&) = delete;
  CpuEngine& operator=(const CpuEngine&) = delete;

  uc_engine* get() const;
  std::uint8_t* memory() const;

  // A hook of the PC's own, removed when the PC closes; adding it and
  // removing it drop what was translated. Throws std::runtime_error.
  void add_hook(int type, void* callback, void* user, std::uint64_t begin, std::uint64_t end);

  // Before the CPU runs, and after the host has written into memory while
  // it runs: drops the translations of every page that the host changed.
  void sync();

  // So much has been translated that the engine must be renewed: the run
  // is to stop and renew() before it goes on.
  bool worn() const;

  // Another engine in place of this one, over the same memory, with the
  // same hooks and CPU state, and nothing translated; only between two
  // runs of the CPU. Throws std::runtime_error.
  void renew();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace mirald
