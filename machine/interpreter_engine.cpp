// The interpreting engine: libx86emu, which decodes and runs one
// instruction at a time. It starts at once, where Unicorn must first
// translate, and so serves fuzzing and the differential tests that hold
// both engines to the same results.
//
// Memory is the adapter's own flat array, reached through libx86emu's
// memory callback: the adapter sees every write (the pages to clear when
// the engine serves the next PC) and every fetch (none from the adapters'
// window, as with Unicorn).
//
// Blocks are what Unicorn calls blocks, so that a budget of blocks means
// about the same on both engines: a block ends after an instruction that
// may jump, after one that changes SS, the interrupt flag or FLAGS as a
// whole, after each repetition of a REP string instruction, and when it
// grows past Unicorn's bounds (512 instructions, a page less 32 bytes).
//
// Where libx86emu departs from a 386, the adapter mends it; each mend is
// marked "386:" below and listed in docs/emulated-pc.md.
#include <x86emu.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "machine/engine_adapters.h"

namespace mirald {
namespace {

constexpr std::size_t page_size = 0x1000;
constexpr std::uint64_t max_block_instructions = 512;
constexpr std::uint64_t max_block_bytes = page_size - 32;

constexpr std::uint32_t iopl_nt_flags = 0x7000;  // FLAGS bits 12-14
constexpr std::uint32_t rep_part = 1024;

struct InstructionHookRange {
  std::uint64_t begin, end;
  InstructionHook hook;
  void* user;
};

// What the adapter must look at once the instruction about to run is done.
enum class After : std::uint8_t {
  nothing,
  block_end,     // the next instruction starts a block
  rep_string,    // a block per repetition
  pushf,         // 386: the pushed FLAGS get bits 12-14
  pushfd,        // the same for PUSHFD
  single_block,  // ends its block, and the next one is a block of its own
};

struct Decoded {
  After after = After::nothing;
  std::uint8_t opcode = 0;
  bool address32 = false;
  bool operand32 = false;
  bool pops_flags = false;     // POPF or IRET: 386 bits 12-14 taken from the stack
  int segment = -1;            // a segment override prefix, as R_*_INDEX
  std::uint8_t repeat = 0;     // the last REP prefix, F2h or F3h, or 0
  std::uint64_t modrm_at = 0;  // where the ModR/M byte lies
  // 386: BOUND, which libx86emu lacks (it raises exception 6): the adapter
  // runs it.
  bool bound = false;
  // 386: BT, BTS, BTR, BTC of memory by a register reach the word (or
  // doubleword) that the bit offset points at, below or above the operand;
  // libx86emu takes the offset modulo the width in the operand itself. The
  // adapter runs them.
  std::uint8_t bit_test = 0;  // the second opcode byte, or 0
  // 386: SHLD and SHRD take the count modulo 32, and CL may be part of
  // either operand (SHRD CX, DX, CL), where a CL changed for the one
  // instruction would change the result; libx86emu shifts by all of the
  // count. The adapter runs them.
  std::uint8_t double_shift = 0;  // the second opcode byte, or 0
  // 386: ENTER with a 32-bit operand size pushes EBP as a doubleword;
  // libx86emu pushes BP as a word on a 16-bit stack. The adapter runs it.
  bool enter32 = false;
  // 386: POPA and POPAD move SP on a 16-bit stack, which wraps at 64 KB;
  // libx86emu adds to ESP, and its upper half takes the carry. The adapter
  // keeps that half (for PUSHA and PUSHAD too, which need it not).
  bool push_pop_all = false;
  // 386: an encoding the 386 does not define, which libx86emu runs or half
  // runs before it raises exception 6 (C7h /4 writes its word): the adapter
  // raises the exception before it runs.
  bool invalid = false;
  // IDIV of a 16- or 32-bit operand: libx86emu divides on the host, where
  // the smallest dividend by -1 traps (SIGFPE, the host dies). A 386 raises
  // exception 0 for that dividend whatever the divisor, as no quotient fits:
  // the adapter raises it before the instruction runs.
  bool wide_idiv = false;
  // 386: XLAT with a 32-bit address size reads at EBX + AL, and past an
  // offset of FFFFh raises exception 13; libx86emu reads without the check.
  bool xlat32 = false;
  // 386: a 32-bit address with EBP or ESP as its base is in SS; libx86emu
  // takes DS for it (NOT WORD [EBP+8] wrote DS:0008). Where no segment
  // prefix says otherwise, the adapter names SS.
  bool stack_base32 = false;
  // AAM 0: libx86emu divides by the immediate on the host (SIGFPE); a 386
  // raises exception 0.
  bool aam_zero = false;
  // 386: AAM sets SF, ZF and PF from AL; libx86emu from AX.
  bool aam = false;
  // 386: an instruction longer than 15 bytes raises exception 13. libx86emu
  // takes any number of prefixes and writes each one's name into a buffer
  // of 256 bytes inside its state, past which it overwrites the rest: some
  // fifty REP prefixes crash the host. The adapter raises the exception for
  // 15 prefixes.
  bool too_long = false;
  std::uint16_t cs = 0;  // where it begins
  std::uint32_t eip = 0;
  bool count_in_cl = false;  // a shift or rotate by CL
  // 386: where CL is both the count and part of the operand (CL, CX or
  // ECX shifted, or ECX the memory operand's base or index) and above 31,
  // or a SAR's count reaches the width, the adapter runs the shift or
  // rotate itself by CL modulo 32: a CL changed for libx86emu would change
  // the operand, or move it.
  bool shift_by_own_cl = false;
  std::uint8_t sar_width = 0;  // of a SAR of a byte or word
  bool shr_word = false;
  // 386: SAR by 1 clears OF; libx86emu sets it as for SHL.
  bool sar = false;
  // 386: CALL SP jumps to SP as it was before the CALL pushed; libx86emu to
  // SP after the push.
  bool call_sp = false;
  std::uint64_t count_at = 0;  // where the immediate count of one lies, or 0
  // What of the count the 386 takes: five bits of a shift's; of BT, BTS,
  // BTR and BTC by an immediate, what the operand's width holds (libx86emu
  // takes all eight bits, and BTR BP, 0F5h clears no bit).
  std::uint8_t count_mask = 0x1F;
  bool bit_test_immediate = false;
};

// Bytes of a ModR/M byte with its SIB byte and displacement.
std::uint64_t modrm_length(std::uint8_t modrm, std::uint8_t sib, bool address32) {
  const int mod = modrm >> 6, rm = modrm & 7;
  if (mod == 3) return 1;
  if (!address32) return 1 + (mod == 1 ? 1 : mod == 2 || (mod == 0 && rm == 6) ? 2 : 0);
  std::uint64_t n = 1;
  if (rm == 4) {
    ++n;
    if (mod == 0 && (sib & 7) == 5) n += 4;
  }
  return n + (mod == 1 ? 1 : mod == 2 || (mod == 0 && rm == 5) ? 4 : 0);
}

// FLAGS with PF, ZF and SF set from a result whose sign bit is `sign`.
std::uint32_t result_flags(std::uint32_t flags, std::uint32_t value, std::uint32_t sign) {
  flags &= ~std::uint32_t{0xC4};
  if (std::popcount(value & 0xFF) % 2 == 0) flags |= 0x04;
  if (value == 0) flags |= 0x40;
  if (value & sign) flags |= 0x80;
  return flags;
}

enum class Prefix : std::uint8_t { none, other, operand_size, address_size, repeat };

constexpr std::array<Prefix, 256> prefixes = [] {
  std::array<Prefix, 256> t{};
  for (std::uint8_t b : {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0xF0}) t[b] = Prefix::other;
  t[0x66] = Prefix::operand_size;
  t[0x67] = Prefix::address_size;
  t[0xF2] = t[0xF3] = Prefix::repeat;
  return t;
}();

// The opcodes that a ModR/M byte follows: one-byte ones, and those after 0Fh.
constexpr std::array<bool, 256> modrm_after_one = [] {
  std::array<bool, 256> t{};
  for (int row = 0; row < 0x40; row += 8)
    for (int op = row; op < row + 4; ++op) t[op] = true;
  for (int op : {0x62, 0x63, 0x69, 0x6B, 0xC0, 0xC1, 0xC4, 0xC5, 0xC6, 0xC7, 0xD0, 0xD1, 0xD2, 0xD3,
                 0xF6, 0xF7, 0xFE, 0xFF})
    t[op] = true;
  for (int op = 0x80; op <= 0x8F; ++op) t[op] = true;
  for (int op = 0xD8; op <= 0xDF; ++op) t[op] = true;
  return t;
}();
constexpr std::array<bool, 256> modrm_after_two = [] {
  std::array<bool, 256> t{};
  for (int op : {0x00, 0x01, 0x02, 0x03, 0xA3, 0xA4, 0xA5, 0xAB, 0xAC, 0xAD, 0xAF, 0xB2,
                 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF})
    t[op] = true;
  for (int op = 0x90; op <= 0x9F; ++op) t[op] = true;
  return t;
}();

bool is_string_op(std::uint8_t op) {
  return (op >= 0xA4 && op <= 0xA7) || (op >= 0xAA && op <= 0xAF) || (op >= 0x6C && op <= 0x6F);
}

class InterpreterEngine;

struct InterpreterState {
  InterpreterState(std::size_t bytes, std::uint64_t begin, std::uint64_t end)
      : size(bytes),
        window_begin(begin),
        window_end(end),
        memory(static_cast<std::uint8_t*>(std::calloc(bytes, 1))),
        written(bytes / page_size + 1, 0) {
    if (!memory) throw std::bad_alloc();
    emu = x86emu_new(X86EMU_PERM_RWX, X86EMU_PERM_RW);
    if (!emu) throw std::runtime_error("cannot start the CPU engine");
  }
  ~InterpreterState() {
    x86emu_done(emu);
    std::free(memory);
  }
  InterpreterState(const InterpreterState&) = delete;
  InterpreterState& operator=(const InterpreterState&) = delete;

  // Zero again, as newly made: the pages the CPU wrote and those the host
  // did (which the adapter does not see, so any page not zero).
  void clear() {
    static const std::uint8_t zero[page_size] = {};
    for (std::size_t page = 0; page * page_size < size; ++page) {
      std::uint8_t* p = memory + page * page_size;
      const std::size_t n = std::min(page_size, size - page * page_size);
      if (written[page] || std::memcmp(p, zero, n) != 0) std::memset(p, 0, n);
      written[page] = 0;
    }
  }

  std::size_t size;
  std::uint64_t window_begin, window_end;
  std::uint8_t* memory;
  std::vector<std::uint8_t> written;  // a flag per page
  x86emu_t* emu = nullptr;
};

class InterpreterEngine final : public CpuEngine {
 public:
  InterpreterEngine(std::size_t size, std::uint64_t window_begin, std::uint64_t window_end,
                    const CpuHooks& hooks);
  ~InterpreterEngine() override;

  EngineKind kind() const override { return EngineKind::interpreter; }
  std::uint8_t* memory() const override { return s_->memory; }
  std::uint32_t reg(CpuRegister r) const override;
  void set_reg(CpuRegister r, std::uint32_t value) override;
  void add_instruction_hook(std::uint64_t begin, std::uint64_t end, InstructionHook hook,
                            void* user) override {
    instruction_hooks_.push_back({begin, end, hook, user});
  }
  CpuEnd run(std::uint64_t max_instructions) override;
  void stop() override {
    stop_requested_ = true;
    x86emu_stop(s_->emu);
  }
  void sync() override {}
  std::string error() const override { return {}; }

 private:
  static unsigned on_memory(x86emu_t* emu, u32 address, u32* value, unsigned type);
  static int on_interrupt(x86emu_t* emu, u8 number, unsigned type);
  static int on_code(x86emu_t* emu);

  unsigned memory_access(std::uint32_t address, std::uint32_t* value, unsigned type);
  int interrupt(std::uint8_t number, unsigned type);
  int before_instruction();
  // What was decided when the last instruction started, now that it ran.
  void finish_instruction();
  Decoded decode(std::uint64_t linear) const;
  std::uint32_t linear_sp() const;
  bool smallest_dividend(bool operand32) const;
  struct Operand {
    std::uint32_t offset = 0, base = 0;
  };
  Operand memory_operand(std::uint64_t modrm_at) const;
  // The operand of `bytes` at `o`, with its linear address; false where it
  // passes real mode's 64 KB limit or the memory, as libx86emu checks
  // elsewhere (exception 13).
  bool load(const Operand& o, unsigned bytes, std::uint64_t& linear, std::uint32_t& value) const;
  void store(std::uint64_t linear, std::uint32_t value, unsigned bytes);
  // IP past the instruction that ends at linear `end`: what a routine that
  // runs it returns.
  int step_to(std::uint64_t end);
  // -1 once run, or the exception it raises.
  int run_bound();
  int run_bit_test();
  int run_double_shift();
  int run_enter32();
  int run_shift();
  void mend_count();
  std::uint8_t byte_at(std::uint64_t linear) const {
    return linear < s_->size ? s_->memory[linear] : 0xFF;
  }

  std::unique_ptr<InterpreterState> s_;
  CpuHooks hooks_;
  std::vector<InstructionHookRange> instruction_hooks_;

  bool stop_requested_ = false;
  CpuEnd fault_ = CpuEnd::stopped;
  std::uint64_t budget_ = 0, executed_ = 0;
  bool block_pending_ = true;
  bool next_single_ = false;  // the next instruction is a block of its own
  std::uint64_t block_instructions_ = 0, block_begin_ = 0;
  Decoded current_;
  std::uint32_t rep_count_before_ = 0;
  // Of a REP string instruction run in parts: what is left beyond this part.
  std::uint32_t rep_rest_ = 0;
  // 386: a shift or rotate count is taken modulo 32, which libx86emu does
  // not do (SHR AX, CL with CL = CCh leaves 0 where a 386 shifts by 12).
  // And a SAR of a byte or word by at least its width leaves the sign in
  // every bit and in CF, where libx86emu shifts by the count modulo the
  // width: SAR by the width less one leaves the same bits, and CF is then
  // set from the sign. The count is changed for the one instruction: CL, or
  // the immediate count's byte, comes back after it. (Not where CL is also
  // the destination, as in SHL CL, CL: libx86emu would shift the changed
  // value.)
  bool cl_patched_ = false;
  std::uint8_t cl_before_ = 0;
  std::uint64_t count_patched_at_ = 0;
  std::uint8_t count_byte_ = 0, count_patched_ = 0;
  bool carry_from_sign_ = false;
  // 386: SHR of a word by 16 or more leaves 0 with PF set; libx86emu
  // clears PF.
  bool set_parity_ = false;
  bool clear_overflow_ = false;
  std::uint16_t call_target_ = 0;
  std::uint32_t esp_upper_ = 0;
  // 386: a shift by a masked count of 0 changes no flag; libx86emu clears
  // OF (SHR AX, CL with CL = 0). FLAGS come back after it.
  bool keep_flags_ = false;
  std::uint32_t flags_before_ = 0;
  // 386: FLAGS bits 12-14 (IOPL and NT) as the program last set them, which
  // libx86emu drops: its PUSHF pushes them clear whatever POPF was given,
  // and the 386 check of a program takes it for an 80286.
  std::uint32_t iopl_nt_ = 0;
};

InterpreterEngine::InterpreterEngine(std::size_t size, std::uint64_t window_begin,
                                     std::uint64_t window_end, const CpuHooks& hooks)
    : hooks_(hooks) {
  s_ = SpareState<InterpreterState>::of_kind().take([&](const InterpreterState& spare) {
    return spare.size == size && spare.window_begin == window_begin &&
           spare.window_end == window_end;
  });
  if (s_)
    s_->clear();
  else
    s_ = std::make_unique<InterpreterState>(size, window_begin, window_end);
  x86emu_t* emu = s_->emu;
  x86emu_reset(emu);
  emu->_private = this;
  x86emu_set_memio_handler(emu, &on_memory);
  x86emu_set_intr_handler(emu, &on_interrupt);
  x86emu_set_code_handler(emu, &on_code);
  for (CpuRegister r : {CpuRegister::cs, CpuRegister::ds, CpuRegister::es, CpuRegister::ss,
                        CpuRegister::fs, CpuRegister::gs})
    set_reg(r, 0);
  set_reg(CpuRegister::eip, 0);
}

InterpreterEngine::~InterpreterEngine() {
  s_->emu->_private = nullptr;
  SpareState<InterpreterState>::of_kind().keep(std::move(s_));
}

// Where libx86emu keeps a general register, EAX to ESP.
std::uint32_t& general(x86emu_regs_t& x, CpuRegister r) {
  switch (r) {
    case CpuRegister::eax:
      return x.R_EAX;
    case CpuRegister::ebx:
      return x.R_EBX;
    case CpuRegister::ecx:
      return x.R_ECX;
    case CpuRegister::edx:
      return x.R_EDX;
    case CpuRegister::esi:
      return x.R_ESI;
    case CpuRegister::edi:
      return x.R_EDI;
    case CpuRegister::ebp:
      return x.R_EBP;
    default:
      return x.R_ESP;
  }
}

// The general register that a ModR/M field numbers: EAX, ECX, EDX, EBX,
// ESP, EBP, ESI, EDI.
std::uint32_t& numbered(x86emu_regs_t& x, int number) {
  static constexpr CpuRegister order[8] = {CpuRegister::eax, CpuRegister::ecx, CpuRegister::edx,
                                           CpuRegister::ebx, CpuRegister::esp, CpuRegister::ebp,
                                           CpuRegister::esi, CpuRegister::edi};
  return general(x, order[number & 7]);
}

// Where libx86emu keeps a segment register, CS to GS.
sel_t& segment(x86emu_regs_t& x, CpuRegister r) {
  switch (r) {
    case CpuRegister::cs:
      return x.seg[R_CS_INDEX];
    case CpuRegister::ds:
      return x.seg[R_DS_INDEX];
    case CpuRegister::es:
      return x.seg[R_ES_INDEX];
    case CpuRegister::ss:
      return x.seg[R_SS_INDEX];
    case CpuRegister::fs:
      return x.seg[R_FS_INDEX];
    default:
      return x.seg[R_GS_INDEX];
  }
}

std::uint32_t InterpreterEngine::reg(CpuRegister r) const {
  x86emu_regs_t& x = s_->emu->x86;
  if (r <= CpuRegister::esp) return general(x, r);
  if (r == CpuRegister::eip) return x.R_EIP;
  if (r == CpuRegister::eflags) return (x.R_EFLG & ~iopl_nt_flags) | iopl_nt_;
  return segment(x, r).sel;
}

void InterpreterEngine::set_reg(CpuRegister r, std::uint32_t value) {
  x86emu_t* emu = s_->emu;
  x86emu_regs_t& x = emu->x86;
  if (r <= CpuRegister::esp) {
    general(x, r) = value;
  } else if (r == CpuRegister::eip) {
    x.R_EIP = value;
    block_pending_ = true;
  } else if (r == CpuRegister::eflags) {
    iopl_nt_ = value & iopl_nt_flags;
    x.R_EFLG = (value & ~iopl_nt_flags) | 0x2;
  } else {
    x86emu_set_seg_register(emu, &segment(x, r), static_cast<std::uint16_t>(value));
    if (r == CpuRegister::cs) block_pending_ = true;
  }
}

unsigned InterpreterEngine::on_memory(x86emu_t* emu, u32 address, u32* value, unsigned type) {
  return static_cast<InterpreterEngine*>(emu->_private)->memory_access(address, value, type);
}

int InterpreterEngine::on_interrupt(x86emu_t* emu, u8 number, unsigned type) {
  return static_cast<InterpreterEngine*>(emu->_private)->interrupt(number, type);
}

int InterpreterEngine::on_code(x86emu_t* emu) {
  return static_cast<InterpreterEngine*>(emu->_private)->before_instruction();
}

unsigned InterpreterEngine::memory_access(std::uint32_t address, std::uint32_t* value,
                                          unsigned type) {
  const unsigned kind = type & ~0xFFu;
  if (kind == X86EMU_MEMIO_I) {
    // No device answers a port: it reads as Unicorn's do.
    *value = 0;
    return 0;
  }
  if (kind == X86EMU_MEMIO_O) return 0;
  unsigned bytes = 1;
  switch (type & 0xFF) {
    case X86EMU_MEMIO_16:
      bytes = 2;
      break;
    case X86EMU_MEMIO_32:
      bytes = 4;
      break;
    default:
      break;
  }
  if (std::uint64_t{address} + bytes > s_->size) {
    if (fault_ == CpuEnd::stopped) fault_ = CpuEnd::outside_memory;
    if (kind == X86EMU_MEMIO_R || kind == X86EMU_MEMIO_X) *value = 0xFFFFFFFF;
    x86emu_stop(s_->emu);
    return 1;
  }
  std::uint8_t* at = s_->memory + address;
  switch (kind) {
    case X86EMU_MEMIO_X:
      if (address + bytes > s_->window_begin && address < s_->window_end) {
        if (fault_ == CpuEnd::stopped) fault_ = CpuEnd::fetch_from_window;
        *value = 0xFFFFFFFF;
        x86emu_stop(s_->emu);
        return 1;
      }
      [[fallthrough]];
    case X86EMU_MEMIO_R: {
      std::uint32_t v = 0;
      std::memcpy(&v, at, bytes);
      *value = v;
      return 0;
    }
    case X86EMU_MEMIO_W:
      std::memcpy(at, value, bytes);
      s_->written[address / page_size] = 1;
      s_->written[(address + bytes - 1) / page_size] = 1;
      return 0;
    default:
      return 1;
  }
}

int InterpreterEngine::interrupt(std::uint8_t number, unsigned type) {
  x86emu_regs_t& x = s_->emu->x86;
  if ((type & 0xFF) == INTR_TYPE_FAULT || (type & INTR_MODE_RESTART)) {
    // An exception points at the instruction that raised it, as on a 386.
    // 386: libx86emu raises the divide error as a software interrupt that
    // restarts, and leaves IP past the DIV.
    x.R_EIP = x.saved_eip;
    x86emu_set_seg_register(s_->emu, x.R_CS_SEL, x.saved_cs);
  }
  hooks_.interrupt(hooks_.client, number);
  block_pending_ = true;
  // Served: libx86emu pushes nothing and does not go through the vector.
  return 1;
}

// The prefixes and the opcode of the instruction at `linear`, and what it
// asks of the adapter once it has run.
Decoded InterpreterEngine::decode(std::uint64_t linear) const {
  Decoded d;
  std::uint64_t at = linear;
  for (int i = 0; i < 15; ++i, ++at) {
    const std::uint8_t b = byte_at(at);
    const Prefix p = prefixes[b];
    if (p == Prefix::none) break;
    if (b == 0x26) d.segment = R_ES_INDEX;
    if (b == 0x2E) d.segment = R_CS_INDEX;
    if (b == 0x36) d.segment = R_SS_INDEX;
    if (b == 0x3E) d.segment = R_DS_INDEX;
    if (b == 0x64) d.segment = R_FS_INDEX;
    if (b == 0x65) d.segment = R_GS_INDEX;
    if (p == Prefix::operand_size) d.operand32 = !d.operand32;
    if (p == Prefix::address_size) d.address32 = !d.address32;
    if (p == Prefix::repeat) d.repeat = b;
  }
  if (at - linear == 15) {
    d.too_long = true;
    return d;
  }
  const std::uint8_t op = byte_at(at);
  const std::uint8_t modrm = byte_at(at + 1);
  const int reg = (modrm >> 3) & 7;
  d.opcode = op;
  d.modrm_at = at + 1;
  if (op == 0x62) d.bound = true;
  if (op == 0xD2 || op == 0xD3) {
    d.count_in_cl = true;
    const int mod = modrm >> 6, rm = modrm & 7;
    const std::uint8_t sib = byte_at(at + 2);
    const bool sib_base = !(mod == 0 && (sib & 7) == 5);
    const bool ecx_in_address =
        d.address32 && mod != 3 &&
        (rm == 1 || (rm == 4 && ((sib_base && (sib & 7) == 1) || ((sib >> 3) & 7) == 1)));
    d.shift_by_own_cl = (mod == 3 && rm == 1) || ecx_in_address;
  }
  if ((op == 0xC0 || op == 0xC1 || op == 0xD2 || op == 0xD3) && reg == 7 &&
      !((op & 1) && d.operand32))
    d.sar_width = (op & 1) ? 16 : 8;
  if ((op == 0xC1 || op == 0xD3) && reg == 5 && !d.operand32) d.shr_word = true;
  if (op >= 0xC0 && op <= 0xD3 && (op <= 0xC1 || op >= 0xD0) && reg == 7) d.sar = true;
  if (op == 0xFF && modrm == 0xD4 && !d.operand32) d.call_sp = true;
  if (op == 0xF7 && reg == 7) d.wide_idiv = true;
  if (op == 0xD4 && modrm == 0) d.aam_zero = true;
  if (op == 0xD4) d.aam = true;
  if (op == 0xD7 && d.address32) d.xlat32 = true;
  if (d.address32 && d.segment < 0 && (op == 0x0F ? modrm_after_two[modrm] : modrm_after_one[op])) {
    const std::uint64_t m_at = op == 0x0F ? at + 2 : at + 1;
    const std::uint8_t m = byte_at(m_at);
    const int mod = m >> 6, rm = m & 7;
    if (mod != 3) {
      const int base = rm == 4 ? byte_at(m_at + 1) & 7 : rm;
      d.stack_base32 = base == 4 || (base == 5 && mod != 0);
    }
  }
  if (op == 0xC8 && d.operand32) d.enter32 = true;
  if (op == 0x60 || op == 0x61) d.push_pop_all = true;
  if (((op == 0xC6 || op == 0xC7 || op == 0x8F) && reg != 0) || (op == 0xFE && reg > 1) ||
      (op == 0xFF && reg == 7) || ((op == 0x8C || op == 0x8E) && reg > 5) ||
      (op == 0x8E && reg == 1)) {
    d.invalid = true;
    return d;
  }
  if (op == 0xC0 || op == 0xC1)
    d.count_at = at + 1 + modrm_length(modrm, byte_at(at + 2), d.address32);
  if (d.repeat != 0 && is_string_op(op)) {
    d.after = After::rep_string;
    return d;
  }
  switch (op) {
    case 0x9C:
      d.after = d.operand32 ? After::pushfd : After::pushf;
      return d;
    case 0x9D:  // POPF
      d.pops_flags = true;
      d.after = After::block_end;
      return d;
    case 0xCF:  // IRET
      d.pops_flags = true;
      d.after = After::block_end;
      return d;
    case 0x17:  // POP SS
    case 0xFB:  // STI
      d.after = After::single_block;
      return d;
    case 0x8E:  // MOV Sreg
      if (reg == 2) d.after = After::single_block;
      return d;
    case 0x0F: {
      const std::uint8_t op2 = modrm;
      if ((op2 >= 0x80 && op2 <= 0x8F) || op2 == 0xB2 || op2 == 0x01 || op2 == 0x22 ||
          op2 == 0x23 || op2 == 0x06)
        d.after = After::block_end;
      if (op2 == 0xA4 || op2 == 0xA5 || op2 == 0xAC || op2 == 0xAD) {
        d.double_shift = op2;
        d.modrm_at = at + 2;
      }
      if (op2 == 0xBA) {
        d.bit_test_immediate = true;
        d.count_mask = d.operand32 ? 31 : 15;
        d.count_at = at + 2 + modrm_length(byte_at(at + 2), byte_at(at + 3), d.address32);
      }
      if ((op2 == 0xA3 || op2 == 0xAB || op2 == 0xB3 || op2 == 0xBB) && byte_at(at + 2) >> 6 != 3) {
        d.bit_test = op2;
        d.modrm_at = at + 2;
      }
      return d;
    }
    case 0xFF:
      if (reg >= 2 && reg <= 5) d.after = After::block_end;
      return d;
    default:
      break;
  }
  if ((op >= 0x70 && op <= 0x7F) || (op >= 0xE0 && op <= 0xE3) || (op >= 0xE8 && op <= 0xEB) ||
      (op >= 0xC2 && op <= 0xC3) || (op >= 0xCA && op <= 0xCE) || op == 0x9A || op == 0xF4)
    d.after = After::block_end;
  return d;
}

// The offset and segment base of the memory operand at the ModR/M byte at
// `at`, and the bytes it takes up to there.
InterpreterEngine::Operand InterpreterEngine::memory_operand(std::uint64_t at) const {
  const x86emu_regs_t& x = s_->emu->x86;
  const std::uint8_t modrm = byte_at(at);
  const int mod = modrm >> 6, rm = modrm & 7;
  const auto disp8 = [&](std::uint64_t i) {
    return static_cast<std::uint32_t>(static_cast<std::int8_t>(byte_at(i)));
  };
  const auto disp16 = [&](std::uint64_t i) {
    return static_cast<std::uint32_t>(static_cast<std::int16_t>(byte_at(i) | byte_at(i + 1) << 8));
  };
  const auto disp32 = [&](std::uint64_t i) {
    return static_cast<std::uint32_t>(byte_at(i) | byte_at(i + 1) << 8 | byte_at(i + 2) << 16 |
                                      std::uint32_t{byte_at(i + 3)} << 24);
  };
  Operand o;
  bool stack = false;
  if (!current_.address32) {
    static constexpr int base16[8] = {0, 0, 1, 1, -1, -1, 1, 0};  // 0 BX, 1 BP
    const std::uint32_t bases[8] = {std::uint32_t{x.R_BX} + x.R_SI,
                                    std::uint32_t{x.R_BX} + x.R_DI,
                                    std::uint32_t{x.R_BP} + x.R_SI,
                                    std::uint32_t{x.R_BP} + x.R_DI,
                                    x.R_SI,
                                    x.R_DI,
                                    x.R_BP,
                                    x.R_BX};
    std::uint32_t offset = bases[rm];
    stack = base16[rm] == 1;
    if (mod == 0 && rm == 6) {
      offset = disp16(at + 1);
      stack = false;
    }
    if (mod == 1) offset += disp8(at + 1);
    if (mod == 2) offset += disp16(at + 1);
    o.offset = offset & 0xFFFF;
  } else {
    const auto regs = [this](int number) { return numbered(s_->emu->x86, number); };
    std::uint64_t next = at + 1;
    std::uint32_t offset = 0;
    if (rm == 4) {
      const std::uint8_t sib = byte_at(next++);
      const int base = sib & 7, index = (sib >> 3) & 7;
      if (base == 5 && mod == 0) {
        offset = disp32(next);
        next += 4;
      } else {
        offset = regs(base);
        stack = base == 4 || base == 5;
      }
      if (index != 4) offset += regs(index) << (sib >> 6);
    } else if (rm == 5 && mod == 0) {
      offset = disp32(next);
      next += 4;
    } else {
      offset = regs(rm);
      stack = rm == 5;
    }
    if (mod == 1) offset += disp8(next);
    if (mod == 2) offset += disp32(next);
    o.offset = offset;
  }
  const int segment = current_.segment >= 0 ? current_.segment : stack ? R_SS_INDEX : R_DS_INDEX;
  o.base = x.seg[segment].base;
  return o;
}

bool InterpreterEngine::load(const Operand& o, unsigned bytes, std::uint64_t& linear,
                             std::uint32_t& value) const {
  if (std::uint64_t{o.offset} + bytes - 1 > 0xFFFF) return false;
  linear = std::uint64_t{o.base} + o.offset;
  if (linear + bytes > s_->size) return false;
  value = 0;
  for (unsigned i = 0; i < bytes; ++i) value |= std::uint32_t{s_->memory[linear + i]} << (8 * i);
  return true;
}

void InterpreterEngine::store(std::uint64_t linear, std::uint32_t value, unsigned bytes) {
  for (unsigned i = 0; i < bytes; ++i)
    s_->memory[linear + i] = static_cast<std::uint8_t>(value >> (8 * i));
  s_->written[linear / page_size] = 1;
  s_->written[(linear + bytes - 1) / page_size] = 1;
}

int InterpreterEngine::step_to(std::uint64_t end) {
  x86emu_regs_t& x = s_->emu->x86;
  const std::uint64_t length = end - (std::uint64_t{x.R_CS_BASE} + x.R_EIP);
  x.R_EIP = static_cast<std::uint16_t>(x.R_EIP + length);
  return -1;
}

int InterpreterEngine::run_bound() {
  x86emu_regs_t& x = s_->emu->x86;
  const std::uint64_t at = current_.modrm_at;
  const std::uint8_t modrm = byte_at(at);
  if (modrm >> 6 == 3) return 6;  // a register operand
  const Operand o = memory_operand(at);
  const unsigned size = current_.operand32 ? 4 : 2;
  // Real mode's 64 KB limit, as libx86emu checks it elsewhere.
  if (std::uint64_t{o.offset} + 2 * size - 1 > 0xFFFF) return 13;
  const auto read = [&](std::uint64_t linear) {
    std::uint32_t v = 0;
    for (unsigned i = 0; i < size; ++i) v |= std::uint32_t{byte_at(linear + i)} << (8 * i);
    return size == 2 ? static_cast<std::int32_t>(static_cast<std::int16_t>(v))
                     : static_cast<std::int32_t>(v);
  };
  const std::int32_t lower = read(std::uint64_t{o.base} + o.offset);
  const std::int32_t upper = read(std::uint64_t{o.base} + o.offset + size);
  const std::uint32_t raw = numbered(x, modrm >> 3);
  const std::int32_t value =
      size == 2 ? static_cast<std::int16_t>(raw) : static_cast<std::int32_t>(raw);
  if (value < lower || value > upper) return 5;
  return step_to(at + modrm_length(modrm, byte_at(at + 1), current_.address32));
}

int InterpreterEngine::run_bit_test() {
  x86emu_regs_t& x = s_->emu->x86;
  const std::uint64_t at = current_.modrm_at;
  const std::uint8_t modrm = byte_at(at);
  const Operand o = memory_operand(at);
  const unsigned size = current_.operand32 ? 4 : 2;
  const std::uint32_t raw = numbered(x, modrm >> 3);
  const std::int32_t bit_offset =
      size == 2 ? static_cast<std::int16_t>(raw) : static_cast<std::int32_t>(raw);
  std::uint32_t offset = o.offset + static_cast<std::uint32_t>((bit_offset >> (size == 2 ? 4 : 5)) *
                                                               static_cast<int>(size));
  if (!current_.address32) offset &= 0xFFFF;
  std::uint64_t linear = 0;
  std::uint32_t value = 0;
  if (!load({offset, o.base}, size, linear, value)) return 13;
  const std::uint32_t mask = std::uint32_t{1} << (raw & (size * 8 - 1));
  x.R_EFLG = (x.R_EFLG & ~std::uint32_t{1}) | ((value & mask) ? 1 : 0);
  std::uint32_t result = value;
  if (current_.bit_test == 0xAB) result |= mask;   // BTS
  if (current_.bit_test == 0xB3) result &= ~mask;  // BTR
  if (current_.bit_test == 0xBB) result ^= mask;   // BTC
  if (current_.bit_test != 0xA3) store(linear, result, size);
  return step_to(at + modrm_length(modrm, byte_at(at + 1), current_.address32));
}

int InterpreterEngine::run_double_shift() {
  x86emu_regs_t& x = s_->emu->x86;
  const std::uint64_t at = current_.modrm_at;
  const std::uint8_t modrm = byte_at(at);
  const bool immediate = current_.double_shift == 0xA4 || current_.double_shift == 0xAC;
  const bool left = current_.double_shift == 0xA4 || current_.double_shift == 0xA5;
  const std::uint64_t operand_end = at + modrm_length(modrm, byte_at(at + 1), current_.address32);
  const unsigned count = (immediate ? byte_at(operand_end) : x.R_CL) & 31;
  const unsigned width = current_.operand32 ? 32 : 16;
  const std::uint32_t mask = current_.operand32 ? 0xFFFFFFFFu : 0xFFFFu;
  const std::uint32_t source = numbered(x, modrm >> 3) & mask;
  std::uint32_t* destination_register = nullptr;
  std::uint64_t linear = 0;
  std::uint32_t destination = 0;
  if (modrm >> 6 == 3) {
    destination_register = &numbered(x, modrm);
    destination = *destination_register & mask;
  } else if (!load(memory_operand(at), width / 8, linear, destination)) {
    return 13;
  }
  if (count != 0) {
    // Both operands side by side, the destination where it shifts from;
    // past the width, where a 386 leaves the result undefined, this shifts
    // on through the source.
    std::uint64_t both, result;
    bool carry;
    if (left) {
      both = std::uint64_t{destination} << width | source;
      result = (both << count) >> width;
      carry = (both >> (2 * width - count)) & 1;
    } else {
      both = std::uint64_t{source} << width | destination;
      result = both >> count;
      carry = (both >> (count - 1)) & 1;
    }
    const auto value = static_cast<std::uint32_t>(result) & mask;
    const std::uint32_t sign = 1u << (width - 1);
    std::uint32_t f = result_flags((x.R_EFLG & ~std::uint32_t{1}) | (carry ? 1 : 0), value, sign);
    if (count == 1) f = (f & ~std::uint32_t{0x800}) | (((value ^ destination) & sign) ? 0x800 : 0);
    x.R_EFLG = f;
    if (destination_register)
      *destination_register = (*destination_register & ~mask) | value;
    else
      store(linear, value, width / 8);
  }
  return step_to(operand_end + (immediate ? 1 : 0));
}

int InterpreterEngine::run_enter32() {
  x86emu_regs_t& x = s_->emu->x86;
  const std::uint64_t at = current_.modrm_at;  // the first byte after C8h
  const std::uint16_t local = static_cast<std::uint16_t>(byte_at(at) | byte_at(at + 1) << 8);
  const unsigned level = byte_at(at + 2) & 31;
  const std::uint32_t base = x.R_SS_BASE;
  // The stack's offsets wrap in real mode's 64 KB, where a doubleword that
  // would straddle its end faults.
  const auto push = [&](std::uint32_t value) {
    const std::uint16_t sp = static_cast<std::uint16_t>(x.R_SP - 4);
    if (sp > 0xFFFC || base + sp + 4 > s_->size) return false;
    store(base + sp, value, 4);
    x.R_SP = sp;
    return true;
  };
  if (!push(x.R_EBP)) return 12;
  const std::uint32_t frame = x.R_ESP;
  std::uint16_t bp = x.R_BP;
  for (unsigned i = 1; i < level; ++i) {
    bp = static_cast<std::uint16_t>(bp - 4);
    std::uint32_t v = 0;
    for (unsigned b = 0; b < 4; ++b)
      v |= std::uint32_t{byte_at(base + ((bp + b) & 0xFFFF))} << (8 * b);
    if (!push(v)) return 12;
  }
  if (level > 0 && !push(frame)) return 12;
  x.R_BP = static_cast<std::uint16_t>(frame);
  x.R_SP = static_cast<std::uint16_t>(x.R_SP - local);
  return step_to(at + 3);
}

// The manual's outline of each: one bit at a time, COUNT times.
int InterpreterEngine::run_shift() {
  x86emu_regs_t& x = s_->emu->x86;
  const std::uint64_t at = current_.modrm_at;
  const std::uint8_t modrm = byte_at(at);
  const int kind = (modrm >> 3) & 7;
  const unsigned width = current_.opcode == 0xD2 ? 8 : current_.operand32 ? 32 : 16;
  const std::uint32_t mask = width == 32 ? 0xFFFFFFFFu : (1u << width) - 1;
  const std::uint32_t sign = 1u << (width - 1);
  const unsigned count = x.R_CL & 31;
  // A byte register is AL to BL, or AH to BH: bits 8-15 of the first four.
  const int r = modrm & 7;
  const unsigned byte_shift = width == 8 && r >= 4 ? 8 : 0;
  std::uint32_t& reg = numbered(x, width == 8 ? r & 3 : r);
  std::uint64_t linear = 0;
  std::uint32_t value = 0;
  if (modrm >> 6 == 3)
    value = (reg >> byte_shift) & mask;
  else if (!load(memory_operand(at), width / 8, linear, value))
    return 13;
  const std::uint32_t original = value;
  const bool carry_before = x.R_EFLG & 1;
  bool cf = carry_before;
  for (unsigned i = 0; i < count; ++i) {
    const bool high = value & sign, low = value & 1;
    switch (kind) {
      case 0:  // ROL
        value = ((value << 1) | high) & mask;
        cf = high;
        break;
      case 1:  // ROR
        value = (value >> 1) | (low ? sign : 0);
        cf = low;
        break;
      case 2:  // RCL
        value = ((value << 1) | cf) & mask;
        cf = high;
        break;
      case 3:  // RCR
        value = (value >> 1) | (cf ? sign : 0);
        cf = low;
        break;
      case 5:  // SHR
        value >>= 1;
        cf = low;
        break;
      case 7:  // SAR
        value = (value >> 1) | (value & sign);
        cf = low;
        break;
      default:  // SHL, and /6 as libx86emu runs it
        value = (value << 1) & mask;
        cf = high;
        break;
    }
  }
  if (count != 0) {
    std::uint32_t f = (x.R_EFLG & ~std::uint32_t{1}) | (cf ? 1 : 0);
    if (count == 1) {
      const bool high = value & sign;
      bool of = high != cf;                                       // ROL, RCL, SHL
      if (kind == 1) of = high != bool(value & (sign >> 1));      // ROR
      if (kind == 3) of = bool(original & sign) != carry_before;  // RCR
      if (kind == 5) of = original & sign;                        // SHR
      if (kind == 7) of = false;                                  // SAR
      f = (f & ~std::uint32_t{0x800}) | (of ? 0x800 : 0);
    }
    if (kind >= 4) f = result_flags(f, value, sign);
    x.R_EFLG = f;
    if (modrm >> 6 == 3)
      reg = (reg & ~(mask << byte_shift)) | (value << byte_shift);
    else
      store(linear, value, width / 8);
  }
  return step_to(at + modrm_length(modrm, byte_at(at + 1), current_.address32));
}

void InterpreterEngine::mend_count() {
  x86emu_regs_t& x = s_->emu->x86;
  const std::uint8_t raw = current_.count_in_cl ? x.R_CL : s_->memory[current_.count_at];
  std::uint8_t count = raw & current_.count_mask;
  if (count == 0 && !current_.bit_test_immediate) {
    keep_flags_ = true;
    flags_before_ = x.R_EFLG;
  }
  if (current_.shr_word && count >= 16) set_parity_ = true;
  if (current_.sar && count == 1) clear_overflow_ = true;
  // What is left is for a count that needs no change (run_shift).
  if (current_.shift_by_own_cl) return;
  if (current_.sar_width != 0 && count >= current_.sar_width) {
    count = static_cast<std::uint8_t>(current_.sar_width - 1);
    carry_from_sign_ = true;
  }
  if (count == raw) return;
  if (current_.count_in_cl) {
    cl_patched_ = true;
    cl_before_ = raw;
    x.R_CL = count;
  } else {
    count_patched_at_ = current_.count_at;
    count_byte_ = raw;
    count_patched_ = count;
    s_->memory[count_patched_at_] = count;
  }
}

bool InterpreterEngine::smallest_dividend(bool operand32) const {
  const x86emu_regs_t& x = s_->emu->x86;
  if (operand32) return x.R_EDX == 0x80000000u && x.R_EAX == 0;
  return x.R_DX == 0x8000 && x.R_AX == 0;
}

std::uint32_t InterpreterEngine::linear_sp() const {
  const x86emu_regs_t& x = s_->emu->x86;
  return x.R_SS_BASE + x.R_SP;
}

int InterpreterEngine::before_instruction() {
  finish_instruction();
  x86emu_regs_t& x = s_->emu->x86;
  // finish_instruction may have sent IP back to a REP string instruction
  // that has repetitions left.
  x.saved_eip = x.R_EIP;
  x.saved_cs = x.R_CS;
  if (stop_requested_ || fault_ != CpuEnd::stopped) return 1;
  if (budget_ != 0 && executed_ >= budget_) return 1;
  const std::uint64_t linear = std::uint64_t{x.R_CS_BASE} + x.R_EIP;
  if (!block_pending_ &&
      (block_instructions_ >= max_block_instructions || linear - block_begin_ >= max_block_bytes))
    block_pending_ = true;
  if (block_pending_) {
    block_pending_ = false;
    block_begin_ = linear;
    block_instructions_ = 0;
    if (hooks_.block) hooks_.block(hooks_.client, linear);
    if (stop_requested_) return 1;
  }
  for (const InstructionHookRange& h : instruction_hooks_)
    if (linear >= h.begin && linear <= h.end) h.hook(h.user, linear);
  if (stop_requested_) return 1;
  current_ = decode(linear);
  current_.cs = x.R_CS;
  current_.eip = x.R_EIP;
  int vector = -1;
  if (current_.invalid) vector = 6;
  if (current_.too_long) vector = 13;
  if (current_.xlat32 && std::uint32_t{x.R_EBX + x.R_AL} > 0xFFFF) vector = 13;
  // libx86emu has cleared it for this instruction before it calls here.
  if (current_.stack_base32) x.default_seg = x.seg + R_SS_INDEX;
  if (current_.aam_zero || (current_.wide_idiv && smallest_dividend(current_.operand32)))
    vector = 0;
  const bool own_shift = current_.shift_by_own_cl &&
                         (x.R_CL > 31 || (current_.sar_width && x.R_CL >= current_.sar_width));
  if (current_.bound || current_.bit_test || current_.double_shift || current_.enter32 ||
      own_shift) {
    vector = current_.bound          ? run_bound()
             : current_.bit_test     ? run_bit_test()
             : current_.double_shift ? run_double_shift()
             : current_.enter32      ? run_enter32()
                                     : run_shift();
    if (vector < 0) {
      // Done here: IP is past it, and libx86emu is not to run it.
      current_ = {};
      ++executed_;
      ++block_instructions_;
      return 1;
    }
  }
  if (vector >= 0) {
    current_ = {};
    hooks_.interrupt(hooks_.client, static_cast<std::uint32_t>(vector));
    block_pending_ = true;
    return 1;
  }
  if (current_.after == After::rep_string) {
    // libx86emu runs all the repetitions in one go, however many ECX asks
    // for: the adapter gives it at most rep_part at a time and runs the
    // instruction again for the rest, so that a budget stops it as it
    // stops Unicorn.
    std::uint32_t count = current_.address32 ? x.R_ECX : x.R_CX;
    rep_rest_ = 0;
    if (count > rep_part) {
      rep_rest_ = count - rep_part;
      count = rep_part;
      if (current_.address32)
        x.R_ECX = count;
      else
        x.R_CX = static_cast<std::uint16_t>(count);
    }
    rep_count_before_ = count;
  }
  if (current_.count_in_cl || (current_.count_at != 0 && current_.count_at < s_->size))
    mend_count();
  if (current_.sar && (current_.opcode == 0xD0 || current_.opcode == 0xD1)) clear_overflow_ = true;
  if (current_.call_sp) call_target_ = x.R_SP;
  if (current_.push_pop_all) esp_upper_ = x.R_ESP & 0xFFFF0000u;
  if (current_.pops_flags) {
    // 386: POPF and IRET in real mode keep bits 12-14 of the popped FLAGS.
    const std::uint32_t sp =
        linear_sp() + (current_.opcode == 0xCF ? (current_.operand32 ? 8 : 4) : 0);
    iopl_nt_ = (byte_at(sp + 1) << 8) & iopl_nt_flags;
  }
  ++executed_;
  ++block_instructions_;
  if (next_single_) {
    next_single_ = false;
    block_pending_ = true;
  }
  return 0;
}

void InterpreterEngine::finish_instruction() {
  const Decoded done = current_;
  current_ = {};
  x86emu_regs_t& x = s_->emu->x86;
  // 386: FLAGS bits 3 and 5 read 0 and bit 1 reads 1 whatever SAHF, POPF or
  // IRET load; libx86emu keeps what they load (LAHF then shows it).
  x.R_EFLG = (x.R_EFLG & ~std::uint32_t{0x28}) | 0x2;
  if (cl_patched_) {
    x.R_CL = cl_before_;
    cl_patched_ = false;
  }
  if (count_patched_at_ != 0) {
    // Unless the instruction wrote there itself.
    if (s_->memory[count_patched_at_] == count_patched_)
      s_->memory[count_patched_at_] = count_byte_;
    count_patched_at_ = 0;
  }
  if (clear_overflow_) {
    x.R_EFLG &= ~std::uint32_t{0x800};
    clear_overflow_ = false;
  }
  if (done.call_sp) x.R_IP = call_target_;
  if (done.push_pop_all) x.R_ESP = esp_upper_ | x.R_SP;
  if (set_parity_) {
    x.R_EFLG |= 0x4;
    set_parity_ = false;
  }
  if (keep_flags_) {
    x.R_EFLG = flags_before_;
    keep_flags_ = false;
  }
  if (carry_from_sign_) {
    x.R_EFLG = (x.R_EFLG & ~std::uint32_t{1}) | ((x.R_EFLG >> 7) & 1);
    carry_from_sign_ = false;
  }
  if (done.aam) {
    const std::uint8_t al = x.R_AL;
    std::uint32_t f = x.R_EFLG & ~std::uint32_t{0xC4};
    if (al == 0) f |= 0x40;
    if (al & 0x80) f |= 0x80;
    if (std::popcount(al) % 2 == 0) f |= 0x04;
    x.R_EFLG = f;
  }
  switch (done.after) {
    case After::nothing:
      return;
    case After::block_end:
      block_pending_ = true;
      return;
    case After::single_block:
      block_pending_ = true;
      next_single_ = true;
      return;
    case After::pushf:
    case After::pushfd: {
      const std::uint32_t top = linear_sp() + 1;
      if (top < s_->size)
        s_->memory[top] = static_cast<std::uint8_t>((s_->memory[top] & 0x0F) | (iopl_nt_ >> 8));
      return;
    }
    case After::rep_string: {
      // Unicorn runs each repetition as a block of its own.
      const std::uint32_t now = done.address32 ? x.R_ECX : x.R_CX;
      const std::uint32_t repetitions = rep_count_before_ - now;
      for (std::uint32_t i = 1; i < repetitions && hooks_.block; ++i)
        hooks_.block(hooks_.client, std::uint64_t{done.cs} * 16 + done.eip);
      block_pending_ = true;
      if (rep_rest_ != 0) {
        // The part is done, or REPE or REPNE ended it early: CMPS and SCAS
        // also at the part's last repetition, when ZF says so.
        const std::uint32_t left = now + rep_rest_;
        if (done.address32)
          x.R_ECX = left;
        else
          x.R_CX = static_cast<std::uint16_t>(left);
        const bool compares = (done.opcode & 0xF6) == 0xA6;
        const bool zero = x.R_EFLG & 0x40;
        const bool ended = compares && zero == (done.repeat == 0xF2);
        if (now == 0 && !ended && x.intr_type == 0) {
          x86emu_set_seg_register(s_->emu, x.R_CS_SEL, done.cs);
          x.R_EIP = done.eip;
        }
        rep_rest_ = 0;
      }
      return;
    }
  }
}

CpuEnd InterpreterEngine::run(std::uint64_t max_instructions) {
  stop_requested_ = false;
  fault_ = CpuEnd::stopped;
  budget_ = max_instructions;
  executed_ = 0;
  current_ = {};
  x86emu_run(s_->emu, 0);
  finish_instruction();
  return fault_;
}

}  // namespace

std::unique_ptr<CpuEngine> open_interpreter_engine(std::size_t size, std::uint64_t window_begin,
                                                   std::uint64_t window_end,
                                                   const CpuHooks& hooks) {
  return std::make_unique<InterpreterEngine>(size, window_begin, window_end, hooks);
}

}  // namespace mirald
