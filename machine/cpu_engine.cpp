/*
 * Opens the CPU engine asked for, refusing the interpreter where the program was built without it.
 */
#include "machine/cpu_engine.h"

#include <stdexcept>

#include "machine/engine_adapters.h"

namespace mirald {

// The function's own address is null when no interpreter is linked in, so open_cpu_engine asks
// this before calling it.
bool interpreter_available() { return open_interpreter_engine != nullptr; }

std::unique_ptr<CpuEngine> open_cpu_engine(EngineKind kind, std::size_t size,
                                           std::uint64_t window_begin, std::uint64_t window_end,
                                           const CpuHooks& hooks) {
  switch (kind) {
    case EngineKind::unicorn:
      return open_unicorn_engine(size, window_begin, window_end, hooks);
    case EngineKind::interpreter:
      if (!interpreter_available())
        throw std::runtime_error("this program has no interpreting CPU engine (libx86emu)");
      return open_interpreter_engine(size, window_begin, window_end, hooks);
  }
  // Reached only by a value that names no EngineKind.
  throw std::runtime_error("no such CPU engine");
}

}  // namespace mirald
