// The Unicorn engine, the product's: it translates the program's code into
// host code, fast once translated.
//
// Translations are kept from one run to the next and from one PC to the
// next: Unicorn drops those that the program writes over itself, and the
// engine drops those of a page that the host has changed. Unicorn 2.0.1
// keeps all the code it has ever generated in one buffer of a gigabyte
// that only a full flush empties (a flush that touches the whole buffer),
// and a program that keeps writing over the code it runs fills it until
// Unicorn crashes the host (Unicorn issue 1946). So the engine counts what
// it translates, and an engine that has translated too much is renewed
// where it stopped.
//
// The count comes from the translator itself: RAM is mapped readable and
// writable but not executable, and the hook for fetches from memory that
// may not be executed, which Unicorn calls only as it translates, counts
// each read and lets it through. A write hook would tell the engine of the
// program's writes onto its code instead, but in Unicorn 2.0.1 any write
// hook sends every load and store of all translated code through the slow
// path, and it gets the flags of a shift or rotate of memory wrong.
//
// Hooks that Unicorn is given cannot be removed without dropping every
// translation that calls them, so the engine's own hooks stay for good
// and pass interrupts and blocks on to the PC that runs now.
#include <sys/mman.h>
#include <unicorn/unicorn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include "machine/engine_adapters.h"

namespace mirald {
namespace {

constexpr std::size_t page_size = 0x1000;
// Far below what fills Unicorn's buffer: a translated block takes some
// hundred bytes of it, and a few kilobytes at most.
// The translator reads an instruction in one to four parts; a translated
// block takes some hundred bytes of the buffer, a few kilobytes at most.
constexpr std::uint64_t max_translations = 65536;  // reads of code
constexpr std::uint64_t max_translated_bytes = 1 << 20;

// One bit per byte of memory.
class ByteBits {
 public:
  explicit ByteBits(std::size_t size) : words_((size + 63) / 64) {}
  bool any(std::uint64_t begin, std::uint64_t end) const {
    bool any = false;
    each_word(begin, end,
              [&](std::uint64_t& word, std::uint64_t mask) { any |= (word & mask) != 0; });
    return any;
  }
  void set(std::uint64_t begin, std::uint64_t end) {
    each_word(begin, end, [](std::uint64_t& word, std::uint64_t mask) { word |= mask; });
  }
  void clear(std::uint64_t begin, std::uint64_t end) {
    each_word(begin, end, [](std::uint64_t& word, std::uint64_t mask) { word &= ~mask; });
  }
  void clear_all() { std::fill(words_.begin(), words_.end(), 0); }

 private:
  // Calls f(word, mask) for each word that [begin, end) touches, with the
  // mask of its bits in the range.
  template <typename F>
  void each_word(std::uint64_t begin, std::uint64_t end, F f) const {
    auto& words = const_cast<std::vector<std::uint64_t>&>(words_);
    while (begin < end) {
      const std::uint64_t first = begin % 64;
      const std::uint64_t count = std::min<std::uint64_t>(64 - first, end - begin);
      const std::uint64_t mask =
          count == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << count) - 1) << first;
      f(words[begin / 64], mask);
      begin += count;
    }
  }

  std::vector<std::uint64_t> words_;
};

struct MemoryUnmap {
  std::size_t size;
  void operator()(std::uint8_t* p) const { ::munmap(p, size); }
};

// Whole pages, as Unicorn maps them, that read as zero and are made
// resident only when written: the program and the screen touch a few dozen
// of the PC's 270.
std::uint8_t* allocate_memory(std::size_t size) {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return static_cast<std::uint8_t*>(p);
}

}  // namespace

struct UnicornState {
  UnicornState(std::size_t bytes, std::uint64_t begin, std::uint64_t end)
      : size(bytes),
        device_begin(begin),
        device_end(end),
        memory(allocate_memory(bytes), MemoryUnmap{bytes}),
        shadow(bytes / page_size + 1),
        code_bytes(bytes),
        watched(bytes / page_size + 1) {
    open();
  }
  ~UnicornState() { close(); }

  void open();
  void close();
  void add_hook(int type, void* callback, void* user, std::uint64_t begin, std::uint64_t end,
                uc_hook* handle);
  void note_translation(std::uint64_t address, std::uint32_t size);
  void watch_page(std::size_t page);
  void written(std::uint64_t begin, std::uint64_t end);
  void host_changed(std::size_t page);
  void drop(std::uint64_t begin, std::uint64_t end);

  static std::uint64_t on_device_read(uc_engine*, std::uint64_t offset, unsigned size, void* self);
  static void on_device_write(uc_engine*, std::uint64_t offset, unsigned size, std::uint64_t value,
                              void* self);
  static void on_interrupt(uc_engine*, std::uint32_t intno, void* self);
  static void on_block(uc_engine*, std::uint64_t address, std::uint32_t size, void* self);
  static bool on_fetch(uc_engine*, uc_mem_type, std::uint64_t address, int size, std::int64_t,
                       void* self);

  struct Hook {
    int type;
    void* callback;
    void* user;
    std::uint64_t begin, end;
    uc_hook handle;
  };

  std::size_t size;
  std::uint64_t device_begin, device_end;
  std::unique_ptr<std::uint8_t, MemoryUnmap> memory;
  uc_engine* uc = nullptr;
  uc_context* fresh = nullptr;  // the CPU's state when the engine was opened
  // The memory of the pages that hold translated code, with the bytes the
  // translator read as it read them; the bytes it read.
  std::vector<std::unique_ptr<std::uint8_t[]>> shadow;  // a page each, when watched
  ByteBits code_bytes;
  std::vector<bool> watched;
  std::vector<std::size_t> watched_pages;
  std::uint64_t translations = 0, translated_bytes = 0;
  std::vector<Hook> client_hooks;

  CpuHooks hooks;
  bool renewing = false;  // stopped to renew a worn engine
  // A budgeted run's instructions left, counted by a hook of the engine's
  // own (see UnicornEngine::run).
  bool counting = false;
  std::uint64_t instructions_left = 0;
  bool budget_spent = false;
  std::uint64_t stopped_at = 0;  // the linear address of the next instruction
  bool worn() const {
    return translations >= max_translations || translated_bytes >= max_translated_bytes;
  }
};

void UnicornState::open() {
  const auto fail = [this] {
    close();
    throw std::runtime_error("cannot start the CPU engine");
  };
  if (uc_open(UC_ARCH_X86, UC_MODE_16, &uc) != UC_ERR_OK) fail();
  uc_hook handle;
  std::uint8_t* m = memory.get();
  constexpr std::uint32_t data = UC_PROT_READ | UC_PROT_WRITE;
  if (uc_mem_map_ptr(uc, 0, device_begin, data, m) != UC_ERR_OK ||
      uc_mmio_map(uc, device_begin, device_end - device_begin, &on_device_read, this,
                  &on_device_write, this) != UC_ERR_OK ||
      uc_mem_map_ptr(uc, device_end, size - device_end, data, m + device_end) != UC_ERR_OK ||
      uc_hook_add(uc, &handle, UC_HOOK_MEM_FETCH_PROT, reinterpret_cast<void*>(&on_fetch), this, 1,
                  0) != UC_ERR_OK ||
      uc_hook_add(uc, &handle, UC_HOOK_INTR, reinterpret_cast<void*>(&on_interrupt), this, 1, 0) !=
          UC_ERR_OK ||
      uc_hook_add(uc, &handle, UC_HOOK_BLOCK, reinterpret_cast<void*>(&on_block), this, 1, 0) !=
          UC_ERR_OK ||
      uc_context_alloc(uc, &fresh) != UC_ERR_OK || uc_context_save(uc, fresh) != UC_ERR_OK)
    fail();
}

void UnicornState::close() {
  // The mapped range only: a full flush touches the whole translation
  // buffer, a gigabyte and a tenth of a second. This also frees the code
  // bitmaps that uc_close would leave behind.
  if (uc) uc_ctl_remove_cache(uc, 0, size);
  if (fresh) uc_context_free(fresh);
  if (uc) uc_close(uc);
  uc = nullptr;
  fresh = nullptr;
  code_bytes.clear_all();
  std::fill(watched.begin(), watched.end(), false);
  watched_pages.clear();
  for (auto& page : shadow) page.reset();
  translations = translated_bytes = 0;
}

void UnicornState::add_hook(int type, void* callback, void* user, std::uint64_t begin,
                            std::uint64_t end, uc_hook* handle) {
  if (uc_hook_add(uc, handle, type, callback, user, begin, end) != UC_ERR_OK)
    throw std::runtime_error("cannot set up the CPU engine's hooks");
}

std::uint64_t UnicornState::on_device_read(uc_engine*, std::uint64_t offset, unsigned size,
                                           void* self) {
  auto* s = static_cast<UnicornState*>(self);
  std::uint64_t value = 0;
  std::memcpy(&value, s->memory.get() + s->device_begin + offset, std::min<unsigned>(size, 8));
  return value;
}

void UnicornState::on_device_write(uc_engine*, std::uint64_t offset, unsigned size,
                                   std::uint64_t value, void* self) {
  auto* s = static_cast<UnicornState*>(self);
  std::memcpy(s->memory.get() + s->device_begin + offset, &value, std::min<unsigned>(size, 8));
}

void UnicornState::on_interrupt(uc_engine*, std::uint32_t intno, void* self) {
  auto* s = static_cast<UnicornState*>(self);
  s->hooks.interrupt(s->hooks.client, intno);
}

void UnicornState::on_block(uc_engine*, std::uint64_t address, std::uint32_t, void* self) {
  auto* s = static_cast<UnicornState*>(self);
  // Stopped to be renewed: the block runs in the next engine.
  if (s->renewing) return;
  s->hooks.block(s->hooks.client, address);
}

// The translator reads code: the first time a block runs, and again after
// the program or the host wrote over it, even with the same bytes. The
// adapters' window is no RAM: a fetch there stays refused.
bool UnicornState::on_fetch(uc_engine*, uc_mem_type, std::uint64_t address, int size, std::int64_t,
                            void* self) {
  auto* s = static_cast<UnicornState*>(self);
  const std::uint64_t end =
      std::min<std::uint64_t>(address + static_cast<std::uint64_t>(std::max(size, 1)), s->size);
  if (address >= end || (end > s->device_begin && address < s->device_end)) return false;
  s->note_translation(address, static_cast<std::uint32_t>(end - address));
  if (s->worn() && !s->renewing) {
    s->renewing = true;
    uc_emu_stop(s->uc);
  }
  return true;
}

void UnicornState::note_translation(std::uint64_t address, std::uint32_t bytes) {
  code_bytes.set(address, address + bytes);
  ++translations;
  translated_bytes += bytes;
  for (std::uint64_t at = address; at < address + bytes; ++at) {
    const std::size_t page = at / page_size;
    if (!watched[page]) watch_page(page);
    shadow[page][at % page_size] = memory.get()[at];
  }
}

// A page that holds translated code: what the host writes there is found
// by comparing the page with its shadow.
void UnicornState::watch_page(std::size_t page) {
  const std::uint64_t begin = page * page_size;
  watched[page] = true;
  watched_pages.push_back(page);
  shadow[page] = std::make_unique<std::uint8_t[]>(page_size);
  std::memcpy(shadow[page].get(), memory.get() + begin, page_size);
}

// The page differs from its shadow: the host changed bytes, or the program
// wrote there (Unicorn has dropped what that overwrote). The translations
// of the changed ranges that hold code go, the rest of the page's stay.
void UnicornState::host_changed(std::size_t page) {
  constexpr std::size_t word = sizeof(std::uint64_t);
  constexpr int max_ranges = 16;
  const std::size_t begin = page * page_size;
  int ranges = 0;
  // A word at a time as loads, not memcmp calls: a sanitizer's build sends
  // each of those through its interceptor.
  const auto changed = [&](std::size_t at) {
    std::uint64_t seen, now;
    std::memcpy(&seen, shadow[page].get() + (at - begin), word);
    std::memcpy(&now, memory.get() + at, word);
    return seen != now;
  };
  for (std::size_t at = begin; at < begin + page_size;) {
    if (!changed(at)) {
      at += word;
      continue;
    }
    std::size_t end = at + word;
    while (end < begin + page_size && changed(end)) end += word;
    if (!code_bytes.any(at, end)) {
      std::memcpy(shadow[page].get() + (at - begin), memory.get() + at, end - at);
    } else {
      if (++ranges > max_ranges) return drop(at, begin + page_size);
      drop(at, end);
    }
    at = end;
  }
}

void UnicornState::drop(std::uint64_t begin, std::uint64_t end) {
  uc_ctl_remove_cache(uc, begin, end);
  code_bytes.clear(begin, end);
  for (std::uint64_t at = begin; at < end;) {
    const std::uint64_t page = at / page_size,
                        next = std::min<std::uint64_t>(end, (page + 1) * page_size);
    if (shadow[page])
      std::memcpy(shadow[page].get() + at % page_size, memory.get() + at, next - at);
    at = next;
  }
}

namespace {

int register_id(CpuRegister r) {
  switch (r) {
    case CpuRegister::eax:
      return UC_X86_REG_EAX;
    case CpuRegister::ebx:
      return UC_X86_REG_EBX;
    case CpuRegister::ecx:
      return UC_X86_REG_ECX;
    case CpuRegister::edx:
      return UC_X86_REG_EDX;
    case CpuRegister::esi:
      return UC_X86_REG_ESI;
    case CpuRegister::edi:
      return UC_X86_REG_EDI;
    case CpuRegister::ebp:
      return UC_X86_REG_EBP;
    case CpuRegister::esp:
      return UC_X86_REG_ESP;
    case CpuRegister::eip:
      return UC_X86_REG_EIP;
    case CpuRegister::eflags:
      return UC_X86_REG_EFLAGS;
    case CpuRegister::cs:
      return UC_X86_REG_CS;
    case CpuRegister::ds:
      return UC_X86_REG_DS;
    case CpuRegister::es:
      return UC_X86_REG_ES;
    case CpuRegister::ss:
      return UC_X86_REG_SS;
    case CpuRegister::fs:
      return UC_X86_REG_FS;
    case CpuRegister::gs:
      return UC_X86_REG_GS;
  }
  return UC_X86_REG_INVALID;
}

bool is_segment(CpuRegister r) { return r >= CpuRegister::cs; }

class UnicornEngine final : public CpuEngine {
 public:
  UnicornEngine(std::size_t size, std::uint64_t window_begin, std::uint64_t window_end,
                const CpuHooks& hooks);
  ~UnicornEngine() override;

  EngineKind kind() const override { return EngineKind::unicorn; }
  std::uint8_t* memory() const override { return state_->memory.get(); }
  std::uint32_t reg(CpuRegister r) const override;
  void set_reg(CpuRegister r, std::uint32_t value) override;
  void add_instruction_hook(std::uint64_t begin, std::uint64_t end, InstructionHook hook,
                            void* user) override;
  CpuEnd run(std::uint64_t max_instructions) override;
  void stop() override {
    stop_called_ = true;
    uc_emu_stop(state_->uc);
  }
  void sync() override;
  std::string error() const override { return error_; }

 private:
  // Another engine in place of the worn one, over the same memory, with the
  // same hooks and CPU state, and nothing translated; only between runs.
  void renew();

  struct InstructionHookCall {
    InstructionHook hook;
    void* user;
  };
  static void on_code(uc_engine*, std::uint64_t address, std::uint32_t, void* call);
  static void on_count(uc_engine*, std::uint64_t address, std::uint32_t, void* self);
  void count_instructions(std::uint64_t budget);
  bool software_interrupt_6();

  std::unique_ptr<UnicornState> state_;
  std::vector<std::unique_ptr<InstructionHookCall>> instruction_hooks_;
  std::string error_;
  bool stop_called_ = false;
  bool counter_hooked_ = false;
};

UnicornEngine::UnicornEngine(std::size_t size, std::uint64_t window_begin, std::uint64_t window_end,
                             const CpuHooks& hooks) {
  state_ = SpareState<UnicornState>::of_kind().take([&](const UnicornState& spare) {
    return spare.size == size && spare.device_begin == window_begin &&
           spare.device_end == window_end;
  });
  if (state_) {
    // Zero again, and no longer resident.
    ::madvise(state_->memory.get(), size, MADV_DONTNEED);
    if (uc_context_restore(state_->uc, state_->fresh) != UC_ERR_OK)
      throw std::runtime_error("cannot start the CPU engine");
  } else {
    state_ = std::make_unique<UnicornState>(size, window_begin, window_end);
  }
  state_->hooks = hooks;
}

UnicornEngine::~UnicornEngine() {
  UnicornState& s = *state_;
  // Removing a hook drops what was translated with it: the translations
  // go first, so that there is nothing left to look through.
  if (!s.client_hooks.empty()) uc_ctl_remove_cache(s.uc, 0, s.size);
  for (const auto& hook : s.client_hooks) uc_hook_del(s.uc, hook.handle);
  s.client_hooks.clear();
  s.hooks = {};
  if (s.worn()) return;
  SpareState<UnicornState>::of_kind().keep(std::move(state_));
}

std::uint32_t UnicornEngine::reg(CpuRegister r) const {
  std::uint32_t v = 0;
  if (is_segment(r)) {
    std::uint16_t v16 = 0;
    uc_reg_read(state_->uc, register_id(r), &v16);
    return v16;
  }
  uc_reg_read(state_->uc, register_id(r), &v);
  return v;
}

void UnicornEngine::set_reg(CpuRegister r, std::uint32_t value) {
  if (is_segment(r)) {
    const auto v16 = static_cast<std::uint16_t>(value);
    uc_reg_write(state_->uc, register_id(r), &v16);
    return;
  }
  uc_reg_write(state_->uc, register_id(r), &value);
}

void UnicornEngine::on_code(uc_engine*, std::uint64_t address, std::uint32_t, void* call) {
  auto* c = static_cast<InstructionHookCall*>(call);
  c->hook(c->user, address);
}

void UnicornEngine::add_instruction_hook(std::uint64_t begin, std::uint64_t end,
                                         InstructionHook hook, void* user) {
  UnicornState& s = *state_;
  // Code translated before the hook would not call it.
  s.drop(0, s.size);
  instruction_hooks_.push_back(
      std::unique_ptr<InstructionHookCall>(new InstructionHookCall{hook, user}));
  UnicornState::Hook h{UC_HOOK_CODE,
                       reinterpret_cast<void*>(&on_code),
                       instruction_hooks_.back().get(),
                       begin,
                       end,
                       0};
  s.add_hook(h.type, h.callback, h.user, h.begin, h.end, &h.handle);
  s.client_hooks.push_back(h);
}

void UnicornEngine::on_count(uc_engine*, std::uint64_t address, std::uint32_t, void* self) {
  auto* s = static_cast<UnicornState*>(self);
  if (!s->counting) return;
  if (s->instructions_left == 0) {
    s->budget_spent = true;
    s->stopped_at = address;
    uc_emu_stop(s->uc);
    return;
  }
  --s->instructions_left;
}

// Unicorn 2.0.1, stopped from a code hook as when it counts a budget
// itself, mostly leaves in EIP the linear address of the next instruction,
// but IP itself where it restarted an instruction that wrote into its own
// block; taken for linear, that IP went back by the code segment's base. A
// hook of the adapter's own counts instead and notes where it stops, before
// the instruction past the budget. The hook is there from an engine's
// first budgeted run on (the PC runs without a budget and never pays).
void UnicornEngine::count_instructions(std::uint64_t budget) {
  UnicornState& s = *state_;
  if (!counter_hooked_) {
    // Code translated before the hook would not call it.
    s.drop(0, s.size);
    UnicornState::Hook h{UC_HOOK_CODE, reinterpret_cast<void*>(&on_count), &s, 1, 0, 0};
    s.add_hook(h.type, h.callback, h.user, h.begin, h.end, &h.handle);
    s.client_hooks.push_back(h);
    counter_hooked_ = true;
  }
  s.counting = budget != 0;
  s.instructions_left = budget;
}

// Unicorn 2.0.1 takes INT 6, an INT instruction whose vector is that of the
// invalid opcode exception, for the exception: the run ends as for an
// invalid instruction, IP on the INT. A 386 calls the vector as for any
// INT n. When IP holds such an INT, it goes past it to the interrupt hook.
bool UnicornEngine::software_interrupt_6() {
  const std::uint64_t cs_base = std::uint64_t{reg(CpuRegister::cs)} * 16;
  const std::uint32_t ip = reg(CpuRegister::eip) & 0xFFFF;
  const std::uint8_t* m = state_->memory.get();
  const auto at = [&](std::uint32_t i) -> int {
    const std::uint64_t linear = cs_base + ((ip + i) & 0xFFFF);
    return linear < state_->size ? m[linear] : -1;
  };
  std::uint32_t n = 0;
  // Prefixes but LOCK, before which INT is invalid.
  for (; n < 14; ++n) {
    const int b = at(n);
    if (b != 0x26 && b != 0x2E && b != 0x36 && b != 0x3E && b != 0x64 && b != 0x65 && b != 0x66 &&
        b != 0x67 && b != 0xF2 && b != 0xF3)
      break;
  }
  if (at(n) != 0xCD || at(n + 1) != 0x06) return false;
  set_reg(CpuRegister::eip, (ip + n + 2) & 0xFFFF);
  state_->hooks.interrupt(state_->hooks.client, 6);
  return true;
}

CpuEnd UnicornEngine::run(std::uint64_t max_instructions) {
  UnicornState& s = *state_;
  uc_err err = UC_ERR_OK;
  stop_called_ = false;
  s.budget_spent = false;
  if (max_instructions != 0 || counter_hooked_) count_instructions(max_instructions);
  for (;;) {
    if (s.worn()) renew();
    s.renewing = false;
    const std::uint64_t begin = std::uint64_t{reg(CpuRegister::cs)} * 16 + reg(CpuRegister::eip);
    err = uc_emu_start(s.uc, begin, ~std::uint64_t{0}, 0, 0);
    // A renewal stops between two blocks; the run goes on in the new engine.
    if (err == UC_ERR_OK && s.renewing && !stop_called_) continue;
    if (err == UC_ERR_INSN_INVALID && software_interrupt_6()) {
      err = UC_ERR_OK;
      if (stop_called_ || (s.counting && s.instructions_left == 0)) break;
      continue;
    }
    break;
  }
  s.counting = false;
  if (err == UC_ERR_OK && s.budget_spent)
    set_reg(CpuRegister::eip,
            static_cast<std::uint32_t>(s.stopped_at - std::uint64_t{reg(CpuRegister::cs)} * 16));
  switch (err) {
    case UC_ERR_OK:
      return CpuEnd::stopped;
    case UC_ERR_INSN_INVALID:
      return CpuEnd::invalid_instruction;
    case UC_ERR_FETCH_PROT:
      // The adapters' window is reached through callbacks, not as RAM.
      return CpuEnd::fetch_from_window;
    case UC_ERR_READ_UNMAPPED:
    case UC_ERR_WRITE_UNMAPPED:
    case UC_ERR_FETCH_UNMAPPED:
      return CpuEnd::outside_memory;
    default:
      error_ = uc_strerror(err);
      return CpuEnd::engine_fault;
  }
}

void UnicornEngine::sync() {
  UnicornState& s = *state_;
  for (std::size_t page : s.watched_pages) {
    const std::size_t begin = page * page_size;
    if (std::memcmp(s.shadow[page].get(), s.memory.get() + begin, page_size) != 0)
      s.host_changed(page);
  }
}

void UnicornEngine::renew() {
  UnicornState& s = *state_;
  uc_context* cpu = nullptr;
  if (uc_context_alloc(s.uc, &cpu) != UC_ERR_OK || uc_context_save(s.uc, cpu) != UC_ERR_OK)
    throw std::runtime_error("cannot renew the CPU engine");
  s.close();
  s.open();
  const bool restored = uc_context_restore(s.uc, cpu) == UC_ERR_OK;
  uc_context_free(cpu);
  if (!restored) throw std::runtime_error("cannot renew the CPU engine");
  for (auto& hook : s.client_hooks)
    s.add_hook(hook.type, hook.callback, hook.user, hook.begin, hook.end, &hook.handle);
}

}  // namespace

std::unique_ptr<CpuEngine> open_unicorn_engine(std::size_t size, std::uint64_t window_begin,
                                               std::uint64_t window_end, const CpuHooks& hooks) {
  return std::make_unique<UnicornEngine>(size, window_begin, window_end, hooks);
}

}  // namespace mirald
