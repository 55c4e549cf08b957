// What the emulated PC needs of a CPU engine, whichever runs the code: a
// 16-bit x86 in real mode over a flat memory, whose adapters' window is
// reached through the engine's memory callbacks and never run, with hooks
// for interrupts and exceptions, for each block and, where asked, for each
// instruction, and a budget of instructions.
//
// Two engines implement it: Unicorn, which translates the code and is the
// product's engine (machine/unicorn_engine.cpp), and libx86emu, an
// interpreter that starts fast and serves differential tests and fuzzing
// (machine/interpreter_engine.cpp). Where one departs from a 386, its
// adapter mends it, and docs/emulated-pc.md lists each mend.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace mirald {

enum class CpuRegister {
  eax,
  ebx,
  ecx,
  edx,
  esi,
  edi,
  ebp,
  esp,
  eip,
  eflags,
  cs,
  ds,
  es,
  ss,
  fs,
  gs
};

enum class EngineKind { unicorn, interpreter };

// Why run() returned.
enum class CpuEnd {
  stopped,              // stop() was called, the budget is spent, or a HLT ran
  invalid_instruction,  // an opcode the engine does not decode
  fetch_from_window,    // the code ran into the adapters' window
  outside_memory,       // an access past the end of memory
  engine_fault,         // the engine's own failure: see error()
};

struct CpuHooks {
  void* client = nullptr;
  // An INT instruction or a CPU exception, by vector: an INT leaves IP just
  // past its bytes, an exception on the instruction that raised it. The
  // engine neither pushes nor jumps: what the client leaves in the registers
  // is where the program goes on.
  void (*interrupt)(void* client, std::uint32_t intno) = nullptr;
  // The start of each block: the code from a jump target to the next
  // instruction that may jump, or one repetition of a REP string
  // instruction.
  void (*block)(void* client, std::uint64_t address) = nullptr;
};

using InstructionHook = void (*)(void* user, std::uint64_t address);

class CpuEngine {
 public:
  virtual ~CpuEngine() = default;

  virtual EngineKind kind() const = 0;
  // `size` bytes, zero when the engine was made; the host may read and
  // write them between runs and from the hooks, and says so with sync().
  virtual std::uint8_t* memory() const = 0;

  virtual std::uint32_t reg(CpuRegister r) const = 0;
  // A segment register's base follows its value, as in real mode.
  virtual void set_reg(CpuRegister r, std::uint32_t value) = 0;

  // `hook` runs before each instruction whose linear address lies in
  // [begin, end]. Throws std::runtime_error.
  virtual void add_instruction_hook(std::uint64_t begin, std::uint64_t end, InstructionHook hook,
                                    void* user) = 0;

  // Runs from CS:IP until stop(), a HLT or a fault, or `max_instructions`
  // when not zero.
  virtual CpuEnd run(std::uint64_t max_instructions = 0) = 0;
  // From a hook: the run returns once the current instruction is done.
  virtual void stop() = 0;
  // The host has written into memory() since the engine last ran.
  virtual void sync() = 0;

  // What went wrong, for CpuEnd::engine_fault.
  virtual std::string error() const = 0;
};

// A 16-bit engine over `size` bytes of zeroed memory with every register
// zero but EFLAGS bit 1; [window_begin, window_end) is the adapters'
// window. Throws std::runtime_error, also when the build has no such engine.
std::unique_ptr<CpuEngine> open_cpu_engine(EngineKind kind, std::size_t size,
                                           std::uint64_t window_begin, std::uint64_t window_end,
                                           const CpuHooks& hooks);

// Whether this program carries the interpreter: tests and fuzzers built
// with libx86emu do, mirald does not.
bool interpreter_available();

}  // namespace mirald
