#include "machine/cpu_engine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace mirald {
namespace {

constexpr std::size_t page_size = 0x1000;
// Far below what fills Unicorn's buffer: a translated block takes some
// hundred bytes of it, and a few kilobytes at most.
constexpr std::uint64_t max_translations = 65536;
constexpr std::uint64_t max_translated_bytes = 1 << 20;

// One bit per byte of memory.
class ByteBits {
 public:
  explicit ByteBits(std::size_t size) : words_((size + 63) / 64) {}
  bool test(std::uint64_t i) const { return (words_[i / 64] >> (i % 64)) & 1; }
  bool all(std::uint64_t begin, std::uint64_t end) const {
    bool all = true;
    each_word(begin, end,
              [&](std::uint64_t& word, std::uint64_t mask) { all &= (word & mask) == mask; });
    return all;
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

struct MemoryFree {
  void operator()(std::uint8_t* p) const { std::free(p); }
};

std::uint8_t* allocate_memory(std::size_t size) {
  // Unicorn maps host memory in whole pages.
  auto* p = static_cast<std::uint8_t*>(std::aligned_alloc(page_size, size));
  if (!p) throw std::bad_alloc();
  std::memset(p, 0, size);
  return p;
}

}  // namespace

struct CpuEngine::State {
  State(std::size_t bytes, std::uint64_t begin, std::uint64_t end)
      : size(bytes),
        device_begin(begin),
        device_end(end),
        memory(allocate_memory(bytes)),
        shadow(bytes / page_size + 1),
        code_bytes(bytes),
        block_starts(bytes),
        watched(bytes / page_size + 1) {
    open();
  }
  ~State() { close(); }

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
  static void on_write(uc_engine*, uc_mem_type, std::uint64_t address, int size, std::int64_t value,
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
  std::unique_ptr<std::uint8_t, MemoryFree> memory;
  uc_engine* uc = nullptr;
  uc_context* fresh = nullptr;  // the CPU's state when the engine was opened
  // The memory as the translations of the watched pages saw it; bytes
  // that a translation holds and addresses where one starts.
  std::vector<std::unique_ptr<std::uint8_t[]>> shadow;  // a page each, when watched
  ByteBits code_bytes, block_starts;
  std::vector<bool> watched;
  std::vector<std::size_t> watched_pages;
  std::uint64_t translations = 0, translated_bytes = 0;
  std::vector<Hook> client_hooks;

  void* client = nullptr;
  InterruptHandler interrupt_handler = nullptr;
  BlockHandler block_handler = nullptr;
};

namespace {

// The engine of the last PC to close, for the next one.
struct SpareSlot {
  std::mutex lock;
  std::unique_ptr<CpuEngine::State> spare;
};

SpareSlot& spare_slot() {
  static SpareSlot slot;
  return slot;
}

}  // namespace

void CpuEngine::State::open() {
  const auto fail = [this] {
    close();
    throw std::runtime_error("cannot start the CPU engine");
  };
  if (uc_open(UC_ARCH_X86, UC_MODE_16, &uc) != UC_ERR_OK) fail();
  uc_hook handle;
  std::uint8_t* m = memory.get();
  if (uc_mem_map_ptr(uc, 0, device_begin, UC_PROT_ALL, m) != UC_ERR_OK ||
      uc_mmio_map(uc, device_begin, device_end - device_begin, &on_device_read, this,
                  &on_device_write, this) != UC_ERR_OK ||
      uc_mem_map_ptr(uc, device_end, size - device_end, UC_PROT_ALL, m + device_end) != UC_ERR_OK ||
      uc_hook_add(uc, &handle, UC_HOOK_INTR, reinterpret_cast<void*>(&on_interrupt), this, 1, 0) !=
          UC_ERR_OK ||
      uc_hook_add(uc, &handle, UC_HOOK_BLOCK, reinterpret_cast<void*>(&on_block), this, 1, 0) !=
          UC_ERR_OK ||
      uc_context_alloc(uc, &fresh) != UC_ERR_OK || uc_context_save(uc, fresh) != UC_ERR_OK)
    fail();
}

void CpuEngine::State::close() {
  // The mapped range only: a full flush touches the whole translation
  // buffer, a gigabyte and a tenth of a second. This also frees the code
  // bitmaps that uc_close would leave behind.
  if (uc) uc_ctl_remove_cache(uc, 0, size);
  if (fresh) uc_context_free(fresh);
  if (uc) uc_close(uc);
  uc = nullptr;
  fresh = nullptr;
  code_bytes.clear_all();
  block_starts.clear_all();
  std::fill(watched.begin(), watched.end(), false);
  watched_pages.clear();
  for (auto& page : shadow) page.reset();
  translations = translated_bytes = 0;
}

void CpuEngine::State::add_hook(int type, void* callback, void* user, std::uint64_t begin,
                                std::uint64_t end, uc_hook* handle) {
  if (uc_hook_add(uc, handle, type, callback, user, begin, end) != UC_ERR_OK)
    throw std::runtime_error("cannot set up the CPU engine's hooks");
}

std::uint64_t CpuEngine::State::on_device_read(uc_engine*, std::uint64_t offset, unsigned size,
                                               void* self) {
  auto* s = static_cast<State*>(self);
  std::uint64_t value = 0;
  std::memcpy(&value, s->memory.get() + s->device_begin + offset, std::min<unsigned>(size, 8));
  return value;
}

void CpuEngine::State::on_device_write(uc_engine*, std::uint64_t offset, unsigned size,
                                       std::uint64_t value, void* self) {
  auto* s = static_cast<State*>(self);
  std::memcpy(s->memory.get() + s->device_begin + offset, &value, std::min<unsigned>(size, 8));
}

void CpuEngine::State::on_interrupt(uc_engine*, std::uint32_t intno, void* self) {
  auto* s = static_cast<State*>(self);
  s->interrupt_handler(s->client, intno);
}

void CpuEngine::State::on_block(uc_engine*, std::uint64_t address, std::uint32_t size, void* self) {
  auto* s = static_cast<State*>(self);
  const std::uint64_t end =
      std::min<std::uint64_t>(address + std::max<std::uint32_t>(size, 1), s->size);
  if (address < end && !(s->block_starts.test(address) && s->code_bytes.all(address, end)))
    s->note_translation(address, static_cast<std::uint32_t>(end - address));
  s->block_handler(s->client, address);
}

void CpuEngine::State::note_translation(std::uint64_t address, std::uint32_t bytes) {
  block_starts.set(address, address + 1);
  code_bytes.set(address, address + bytes);
  ++translations;
  translated_bytes += bytes;
  for (std::size_t page = address / page_size; page <= (address + bytes - 1) / page_size; ++page)
    if (!watched[page]) watch_page(page);
}

// Writes by the program onto a page that holds translated code: Unicorn
// drops the translations written over, which count again when they run.
// Pages without code are not watched, so their writes cost nothing more.
void CpuEngine::State::watch_page(std::size_t page) {
  uc_hook handle;
  const std::uint64_t begin = page * page_size;
  add_hook(UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&on_write), this, begin,
           begin + page_size - 1, &handle);
  watched[page] = true;
  watched_pages.push_back(page);
  shadow[page] = std::make_unique<std::uint8_t[]>(page_size);
  std::memcpy(shadow[page].get(), memory.get() + begin, page_size);
}

void CpuEngine::State::on_write(uc_engine*, uc_mem_type, std::uint64_t address, int size,
                                std::int64_t value, void* self) {
  auto* s = static_cast<State*>(self);
  const std::uint64_t end =
      std::min<std::uint64_t>(address + static_cast<std::uint64_t>(size), s->size);
  for (std::uint64_t i = address; i < end; ++i) {
    if (auto& page = s->shadow[i / page_size])
      page[i % page_size] =
          static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * (i - address)));
  }
  s->code_bytes.clear(address, end);
  s->block_starts.clear(address, end);
}

// The host changed bytes of a page that holds translated code: the
// translations of the changed ranges go, the rest of the page's stay.
void CpuEngine::State::host_changed(std::size_t page) {
  constexpr std::size_t word = sizeof(std::uint64_t);
  constexpr int max_ranges = 16;
  const std::size_t begin = page * page_size;
  int ranges = 0;
  for (std::size_t at = begin; at < begin + page_size;) {
    if (std::memcmp(shadow[page].get() + (at - begin), memory.get() + at, word) == 0) {
      at += word;
      continue;
    }
    std::size_t end = at + word;
    while (end < begin + page_size &&
           std::memcmp(shadow[page].get() + (end - begin), memory.get() + end, word) != 0)
      end += word;
    if (++ranges > max_ranges) return drop(at, begin + page_size);
    drop(at, end);
    at = end;
  }
}

void CpuEngine::State::drop(std::uint64_t begin, std::uint64_t end) {
  uc_ctl_remove_cache(uc, begin, end);
  code_bytes.clear(begin, end);
  block_starts.clear(begin, end);
  for (std::uint64_t at = begin; at < end;) {
    const std::uint64_t page = at / page_size,
                        next = std::min<std::uint64_t>(end, (page + 1) * page_size);
    if (shadow[page])
      std::memcpy(shadow[page].get() + at % page_size, memory.get() + at, next - at);
    at = next;
  }
}

CpuEngine::CpuEngine(std::size_t size, std::uint64_t device_begin, std::uint64_t device_end,
                     void* client, InterruptHandler on_interrupt, BlockHandler on_block) {
  SpareSlot& slot = spare_slot();
  {
    const std::lock_guard guard(slot.lock);
    if (slot.spare && slot.spare->size == size && slot.spare->device_begin == device_begin &&
        slot.spare->device_end == device_end)
      state_ = std::move(slot.spare);
  }
  if (state_) {
    std::memset(state_->memory.get(), 0, size);
    if (uc_context_restore(state_->uc, state_->fresh) != UC_ERR_OK)
      throw std::runtime_error("cannot start the CPU engine");
  } else {
    state_ = std::make_unique<State>(size, device_begin, device_end);
  }
  state_->client = client;
  state_->interrupt_handler = on_interrupt;
  state_->block_handler = on_block;
}

CpuEngine::~CpuEngine() {
  State& s = *state_;
  // Removing a hook drops what was translated with it: the translations
  // go first, so that there is nothing left to look through.
  if (!s.client_hooks.empty()) uc_ctl_remove_cache(s.uc, 0, s.size);
  for (const auto& hook : s.client_hooks) uc_hook_del(s.uc, hook.handle);
  s.client_hooks.clear();
  s.client = nullptr;
  if (worn()) return;
  SpareSlot& slot = spare_slot();
  const std::lock_guard guard(slot.lock);
  slot.spare = std::move(state_);
}

uc_engine* CpuEngine::get() const { return state_->uc; }

std::uint8_t* CpuEngine::memory() const { return state_->memory.get(); }

void CpuEngine::add_hook(int type, void* callback, void* user, std::uint64_t begin,
                         std::uint64_t end) {
  // Code translated before the hook would not call it.
  state_->drop(0, state_->size);
  State::Hook hook{type, callback, user, begin, end, 0};
  state_->add_hook(type, callback, user, begin, end, &hook.handle);
  state_->client_hooks.push_back(hook);
}

void CpuEngine::sync() {
  State& s = *state_;
  for (std::size_t page : s.watched_pages) {
    const std::size_t begin = page * page_size;
    if (std::memcmp(s.shadow[page].get(), s.memory.get() + begin, page_size) != 0)
      s.host_changed(page);
  }
}

bool CpuEngine::worn() const {
  return state_->translations >= max_translations ||
         state_->translated_bytes >= max_translated_bytes;
}

void CpuEngine::renew() {
  State& s = *state_;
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

}  // namespace mirald
