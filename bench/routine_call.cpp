/*
 * Runs a single near routine on a 16-bit Unicorn engine whose memory is a buffer of this object,
 * with hooks that count instructions and catch interrupts. The constructor loads the segment once.
 * Each call sets the segment registers, stack, flags and counter anew but leaves the memory, so
 * what one call writes is there for the next, and segment() can place input before a call and read
 * results after it.
 */
#include "bench/routine_call.h"

#include <unicorn/unicorn.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/instruction_count.h"

namespace mirald::bench {
namespace {

constexpr std::uint64_t memory_size = 0x110000;  // 1 MB and the HMA, as the segment may reach
constexpr std::uint16_t segment_number = 0x1000;
constexpr std::uint64_t segment_base = std::uint64_t{segment_number} * 16;
constexpr std::uint64_t segment_size = 0x10000;
// The routine returns here: offset 0 of the PSP, which holds INT 20h.
constexpr std::uint16_t return_ip = 0;
// Leaves exactly four bytes up to the end of the segment, the room for a 32-bit return address.
constexpr std::uint16_t stack_top = 0xFFFC;
// No routine of the program comes near this on a full segment of text.
constexpr std::size_t instruction_limit = 50'000'000;

void check(uc_err err, const char* what) {
  if (err != UC_ERR_OK) throw std::runtime_error(std::string(what) + ": " + uc_strerror(err));
}

}  // namespace

// The engine and its hooks hold the addresses of this object and its buffer, so neither may move
// while the engine is open.
struct RoutineCall::Impl {
  std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(memory_size);
  uc_engine* uc = nullptr;
  InstructionCount counted;
  bool interrupted = false;

  static void on_code(uc_engine*, std::uint64_t address, std::uint32_t, void* self) {
    auto* impl = static_cast<Impl*>(self);
    // Memory is mapped from address 0, so the engine's linear address is also the index into the
    // buffer.
    impl->counted.executed(impl->memory.data() + address, address);
  }
  static void on_interrupt(uc_engine* uc, std::uint32_t, void* self) {
    // Stopping alone gives no error, so the flag is what tells call the reason.
    static_cast<Impl*>(self)->interrupted = true;
    uc_emu_stop(uc);
  }
};

RoutineCall::RoutineCall(std::span<const std::uint8_t> segment) : impl_(std::make_unique<Impl>()) {
  if (segment.size() != segment_size)
    throw std::invalid_argument("a routine call needs the whole 64 KB segment");
  std::memcpy(impl_->memory.data() + segment_base, segment.data(), segment.size());
  check(uc_open(UC_ARCH_X86, UC_MODE_16, &impl_->uc), "cannot start the CPU engine");
  uc_hook hook;
  check(uc_mem_map_ptr(impl_->uc, 0, memory_size, UC_PROT_ALL, impl_->memory.data()),
        "cannot map memory");
  // The end of the range is inclusive, hence the minus 1.
  check(uc_hook_add(impl_->uc, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(&Impl::on_code),
                    impl_.get(), segment_base, segment_base + segment_size - 1),
        "cannot count instructions");
  // A begin above the end, 1 and 0, means the whole address range to Unicorn.
  check(uc_hook_add(impl_->uc, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&Impl::on_interrupt),
                    impl_.get(), 1, 0),
        "cannot watch interrupts");
}

RoutineCall::~RoutineCall() { uc_close(impl_->uc); }

std::uint64_t RoutineCall::call(std::uint16_t address) {
  uc_engine* uc = impl_->uc;
  for (int id : {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS}) {
    std::uint16_t value = segment_number;
    uc_reg_write(uc, id, &value);
  }
  // Only the reserved bit 1 is set: the direction flag is clear, so string instructions go
  // upwards.
  std::uint32_t esp = stack_top, eflags = 0x0002;
  uc_reg_write(uc, UC_X86_REG_ESP, &esp);
  uc_reg_write(uc, UC_X86_REG_EFLAGS, &eflags);
  const std::uint32_t return_address = return_ip;
  std::memcpy(segment().data() + stack_top, &return_address, sizeof return_address);

  impl_->counted = {};
  impl_->interrupted = false;
  // Reaching the return address ends the run before the instruction there executes. Reaching the
  // limit ends it without an error too, so only EIP below tells the two apart.
  check(uc_emu_start(uc, segment_base + address, segment_base + return_ip, 0, instruction_limit),
        "the routine faulted");
  std::uint32_t eip = 0;
  uc_reg_read(uc, UC_X86_REG_EIP, &eip);
  if (impl_->interrupted) throw std::runtime_error("the routine called an interrupt");
  if (eip != return_ip) throw std::runtime_error("the routine did not return");
  return impl_->counted.instructions();
}

std::uint64_t RoutineCall::repetitions() const { return impl_->counted.repetitions(); }

std::span<std::uint8_t> RoutineCall::segment() {
  return std::span(impl_->memory.data() + segment_base, segment_size);
}

}  // namespace mirald::bench
