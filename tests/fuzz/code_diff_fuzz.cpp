// Random 16-bit code run on both CPU engines, the interpreter and Unicorn,
// one instruction at a time from the same registers and memory: after each
// instruction the registers agree but for what the 386 leaves undefined
// (tests/fuzz/undefined_results.h, which the engines are then made to agree
// on), the same interrupt or exception stops both, and at the end the whole
// memory agrees.
//
// Input: 32 bytes of EAX, EBX, ECX, EDX, ESI, EDI, EBP, ESP, two of FLAGS,
// then the code, loaded at 1000:0100 over a patterned segment.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "machine/cpu_engine.h"
#include "machine/video.h"
#include "tests/fuzz/fuzz_bytes.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/fuzz/undefined_results.h"
#include "tests/fuzz/untraced_compare.h"

namespace {

using mirald::CpuEnd;
using mirald::CpuEngine;
using mirald::CpuRegister;
using mirald::EngineKind;
using mirald::test::check;

constexpr std::size_t memory_size = 0x110000;
constexpr std::size_t page_size = 0x1000;
constexpr std::uint32_t segment = 0x1000;
constexpr std::uint32_t start_ip = 0x100;
constexpr std::size_t max_code = 512;
constexpr int max_steps = 64;
// More than the interpreter runs of a REP string instruction at once.
constexpr std::uint32_t max_repetitions = 1100;
// Runs in a row in which Unicorn makes no progress on one.
constexpr int max_stalls = 4;

// CF PF AF ZF SF TF IF DF OF IOPL NT and bit 1: what a 386 has in real mode.
// A 386 has no AC (bit 18) or ID (bit 21) flag; Unicorn, a later x86, has.
constexpr std::uint32_t compared_flags = 0x7FD7;
constexpr std::uint32_t trap_flag = 0x100;

constexpr CpuRegister general[] = {CpuRegister::eax, CpuRegister::ebx, CpuRegister::ecx,
                                   CpuRegister::edx, CpuRegister::esi, CpuRegister::edi,
                                   CpuRegister::ebp, CpuRegister::esp};
constexpr CpuRegister segments[] = {CpuRegister::cs, CpuRegister::ds, CpuRegister::es,
                                    CpuRegister::ss, CpuRegister::fs, CpuRegister::gs};
const char* const names[] = {"EAX", "EBX",    "ECX", "EDX", "ESI", "EDI", "EBP", "ESP",
                             "EIP", "EFLAGS", "CS",  "DS",  "ES",  "SS",  "FS",  "GS"};

struct Side {
  std::unique_ptr<CpuEngine> engine;
  int interrupt = -1;  // the first interrupt or exception, by vector
};

void on_interrupt(void* side, std::uint32_t intno) {
  auto* s = static_cast<Side*>(side);
  if (s->interrupt < 0) s->interrupt = static_cast<int>(intno);
  s->engine->stop();
}

void on_block(void*, std::uint64_t) {}

// Unicorn 2.0.1's code generator aborts the host ("tcg.c:3073: tcg fatal
// error" in temp_load) as soon as it translates a block that holds FFh /3
// or /5 with a register operand (CALL FAR, JMP FAR: FF D8 is a reproducer,
// tests/fuzz/corpus/code_diff/far_call_register) or a LOCK prefix before an
// instruction that takes none (F0 F3 A6, .../lock_string), before it runs
// any of it. The product's engine runs in a child process, which dies of
// it and is reported. No code with these bytes runs here. It aborts on
// other blocks too, which abort again when replayed alone but not when the
// same bytes and registers start another input: it depends on what was
// translated before, and is not foreseen here (docs/robustness.md keeps
// two such inputs; scripts/fuzz counts the abort apart).
bool aborts_unicorn(std::uint8_t first, std::uint8_t second) {
  const int reg = (second >> 3) & 7;
  return first == 0xF0 || (first == 0xFF && (second >> 6) == 3 && (reg == 3 || reg == 5));
}

// The memory both start from: zero, but for the vectors and a pattern over
// the program's segment, so that loads find something.
const std::vector<std::uint8_t>& pristine() {
  static const std::vector<std::uint8_t> memory = [] {
    std::vector<std::uint8_t> m(memory_size);
    // Every vector at an IRET, as on the emulated PC.
    m[0xFFF53] = 0xCF;
    for (int v = 0; v < 256; ++v) {
      m[v * 4] = 0x53;
      m[v * 4 + 1] = 0xFF;
      m[v * 4 + 3] = 0xF0;
    }
    for (std::uint32_t i = 0; i < 0x10000; ++i)
      m[segment * 16 + i] = static_cast<std::uint8_t>((i * 0x9E3779B1u) >> 24);
    for (std::uint32_t i = segment * 16; i + 1 < segment * 16 + 0x10000; ++i)
      if (aborts_unicorn(m[i], m[i + 1])) m[i] = 0x90;
    return m;
  }();
  return memory;
}

void restore(CpuEngine& engine) {
  std::uint8_t* m = engine.memory();
  const std::uint8_t* p = pristine().data();
  for (std::size_t at = 0; at < memory_size; at += page_size)
    if (mirald::test::first_difference(m + at, p + at, page_size) != page_size)
      std::memcpy(m + at, p + at, page_size);
}

std::array<std::unique_ptr<Side>, 2>& all_sides() {
  static std::array<std::unique_ptr<Side>, 2> sides;
  return sides;
}

Side& side(EngineKind kind) {
  auto& s = all_sides()[kind == EngineKind::unicorn];
  if (!s) {
    s = std::make_unique<Side>();
    s->engine = mirald::open_cpu_engine(kind, memory_size, mirald::Video::window_begin,
                                        mirald::Video::window_end,
                                        mirald::CpuHooks{s.get(), &on_interrupt, &on_block});
    restore(*s->engine);
  }
  return *s;
}

// An invalid opcode is exception 6 on either engine.
int exception_of(CpuEnd end, const Side& s) {
  if (end == CpuEnd::invalid_instruction) return 6;
  return s.interrupt;
}

// Where Unicorn 2.0.1 is known to be wrong, and the comparison stops:
// - it divides on the host for IDIV r/m32, and the smallest dividend by -1
//   kills the host with SIGFPE (QEMU's helper_idivl_EAX); the product's
//   engine runs in a child process, which dies of it and is reported;
// - ENTER with a nesting level above 1 pushes other frame pointers than
//   the ones a 386 copies from the old frame (reproducer:
//   tests/fuzz/corpus/code_diff/enter_nested);
// - RETF and IRET whose words wrap past SP = FFFFh read the later ones past
//   the stack segment's end, where a 386 reads them at its start
//   (.../far_return_wrapping);
// - ENTER with a 32-bit operand size and a level above 0 pushes ESP less 4
//   as the frame pointer, computed in 32 bits: from an SP below 4 the
//   borrow reaches its upper half, where a 386's 16-bit stack wraps SP
//   alone (.../enter_frame_borrow);
// - POPFD and IRETD set the AC and ID flags (bits 18 and 21), which a 386
//   lacks, and PUSHFD then pushes them (.../popfd_alignment_check).
bool unicorn_known_fault(std::span<const std::uint8_t> code, CpuEngine& e) {
  std::size_t at = 0;
  bool operand32 = false;
  while (at < 14 && (code[at] == 0x66 || code[at] == 0x67 || code[at] == 0x26 || code[at] == 0x2E ||
                     code[at] == 0x36 || code[at] == 0x3E || code[at] == 0x64 || code[at] == 0x65 ||
                     code[at] == 0xF2 || code[at] == 0xF3))
    operand32 ^= code[at++] == 0x66;
  if (code[at] == 0xC8 && (code[at + 3] & 0x1F) > 1) return true;
  const std::uint32_t sp = e.reg(CpuRegister::esp) & 0xFFFF;
  if (operand32 && code[at] == 0xC8 && (code[at + 3] & 0x1F) == 1 && sp < 4) return true;
  if (operand32 && (code[at] == 0x9D || code[at] == 0xCF)) {
    const std::uint64_t flags_at =
        std::uint64_t{e.reg(CpuRegister::ss)} * 16 + ((sp + (code[at] == 0xCF ? 8 : 0)) & 0xFFFF);
    if (flags_at + 3 < memory_size && (e.memory()[flags_at + 2] & 0x24) != 0) return true;
  }
  const std::uint32_t words = code[at] == 0xCF ? 3 : 2;
  const std::uint32_t bytes = words * (operand32 ? 4 : 2);
  if ((code[at] == 0xCA || code[at] == 0xCB || code[at] == 0xCF) && sp + bytes > 0x10000)
    return true;
  return operand32 && code[at] == 0xF7 && ((code[at + 1] >> 3) & 7) == 7 &&
         e.reg(CpuRegister::edx) == 0x80000000u && e.reg(CpuRegister::eax) == 0;
}

std::string hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}

constexpr int register_count = static_cast<int>(CpuRegister::gs) + 1;

// The instructions run so far and the registers each started from: kept as
// numbers and put into words only when a property breaks, as building the
// text at every step took a fifth of the target's time.
class Trail {
 public:
  void add(std::uint64_t linear, CpuEngine& e) {
    Step& step = steps_[taken_++];
    step.linear = linear;
    for (int r = 0; r < register_count; ++r) step.registers[r] = e.reg(static_cast<CpuRegister>(r));
  }

  std::string text() const {
    std::string out;
    for (int i = taken_ - 1; i >= 0; --i) {
      out += hex(static_cast<std::uint32_t>(steps_[i].linear)).substr(3) + " from ";
      for (int r = 0; r < register_count; ++r)
        out += std::string(names[r]) + "=" + hex(steps_[i].registers[r]) + " ";
      out += "\n";
    }
    return out;
  }

 private:
  struct Step {
    std::uint64_t linear;
    std::array<std::uint32_t, register_count> registers;
  };
  std::array<Step, max_steps> steps_;
  int taken_ = 0;
};

std::string registers_apart(CpuEngine& a, CpuEngine& b, std::uint32_t flag_mask) {
  std::string out;
  for (int r = 0; r <= static_cast<int>(CpuRegister::gs); ++r) {
    const auto reg = static_cast<CpuRegister>(r);
    std::uint32_t va = a.reg(reg), vb = b.reg(reg);
    if (reg == CpuRegister::eflags) {
      va &= flag_mask;
      vb &= flag_mask;
    }
    if (va != vb) out += std::string(names[r]) + " " + hex(va) + " against " + hex(vb) + "; ";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!mirald::interpreter_available()) return 0;
  mirald::test::FuzzBytes in({data, size});
  std::uint32_t start[8];
  for (std::uint32_t& r : start) r = in.word() | std::uint32_t{in.word()} << 16;
  // No trap flag to begin with: single steps are not compared.
  const std::uint32_t start_flags = (in.word() & 0x0CD5) | 0x2;
  const auto code = in.bytes(max_code);
  const std::uint8_t after_code = pristine()[segment * 16 + start_ip + code.size()];
  for (std::size_t i = 0; i < code.size(); ++i)
    if (aborts_unicorn(code[i], i + 1 < code.size() ? code[i + 1] : after_code)) return 0;

  Side& interpreter = side(EngineKind::interpreter);
  Side& unicorn = side(EngineKind::unicorn);
  for (Side* s : {&interpreter, &unicorn}) {
    CpuEngine& e = *s->engine;
    s->interrupt = -1;
    std::memcpy(e.memory() + segment * 16 + start_ip, code.data(), code.size());
    for (std::size_t i = 0; i < 8; ++i) e.set_reg(general[i], start[i]);
    for (CpuRegister r : segments) e.set_reg(r, segment);
    e.set_reg(CpuRegister::eip, start_ip);
    e.set_reg(CpuRegister::eflags, start_flags);
    e.sync();
  }
  CpuEngine& a = *interpreter.engine;
  CpuEngine& b = *unicorn.engine;

  Trail trail;
  bool compare_memory = true;
  for (int step = 0; step < max_steps; ++step) {
    const std::uint32_t eip = a.reg(CpuRegister::eip);
    // Past its segment's end a 386 faults, where Unicorn runs on.
    if (eip > 0xFFF0 || (a.reg(CpuRegister::eflags) & trap_flag)) break;
    const std::uint64_t linear = std::uint64_t{a.reg(CpuRegister::cs)} * 16 + eip;
    if (linear + 16 > memory_size) break;
    const std::span<const std::uint8_t> bytes(a.memory() + linear, 16);
    const mirald::test::Undefined undefined = mirald::test::undefined_after(
        bytes, {a.reg(CpuRegister::ecx), a.reg(CpuRegister::eax), a.reg(CpuRegister::eflags)});
    if (!undefined.compared || unicorn_known_fault(bytes, a)) break;
    trail.add(linear, a);

    const std::uint32_t cs = a.reg(CpuRegister::cs);
    std::array<std::uint8_t, 16> before;
    std::copy(bytes.begin(), bytes.end(), before.begin());
    const CpuEnd end_a = a.run(1);
    // An instruction that writes over its own bytes: a REP string one on a
    // 386 goes on with what it decoded, Unicorn runs what it finds there at
    // its next repetition (and the interpreter after each part of 1024).
    // Not compared, nor the memory after it.
    if (!std::equal(before.begin(), before.end(), bytes.begin())) {
      compare_memory = false;
      break;
    }
    CpuEnd end_b = b.run(1);
    // A REP string instruction is one step of the interpreter, a part of
    // at most 1024 repetitions, and one step for each repetition on Unicorn.
    // Unicorn may start a repetition again that wrote into its own block,
    // and an instruction that is no string one again and again (below).
    int stalled = 0;
    for (std::uint32_t n = 0;
         end_b == CpuEnd::stopped && unicorn.interrupt < 0 && b.reg(CpuRegister::cs) == cs &&
         b.reg(CpuRegister::eip) == eip && n < max_repetitions && stalled < max_stalls;
         ++n) {
      const std::uint32_t ecx = b.reg(CpuRegister::ecx), left = ecx - a.reg(CpuRegister::ecx);
      if (a.reg(CpuRegister::eip) == eip && left == 0) break;
      end_b = b.run(a.reg(CpuRegister::eip) == eip ? left : 1);
      stalled = b.reg(CpuRegister::ecx) == ecx && b.reg(CpuRegister::eip) == eip ? stalled + 1 : 0;
    }

    // An instruction that writes into its own block (its own bytes too,
    // even with the same values): Unicorn drops its translation and starts
    // it again, in a block of its own, and a step of one instruction, or of
    // one repetition, ends before it has run. Not compared.
    if (end_b == CpuEnd::stopped && unicorn.interrupt < 0 && b.reg(CpuRegister::eip) == eip &&
        (a.reg(CpuRegister::eip) != eip || stalled == max_stalls)) {
      compare_memory = false;
      break;
    }
    // Past an offset of FFFFh a 386 faults; libx86emu does not check a
    // doubleword's offset nor a string instruction's, Unicorn checks none.
    // Either meets the end of the PC's memory only there, as FFFF:FFFF is
    // below it, and not at the same repetition.
    if (end_a == CpuEnd::outside_memory || end_b == CpuEnd::outside_memory) {
      compare_memory = false;
      break;
    }
    const int ex_a = exception_of(end_a, interpreter), ex_b = exception_of(end_b, unicorn);
    // The 386 checks real mode's 64 KB segment limits (exceptions 12 and 13),
    // which Unicorn does not: it may run on, even into the window.
    if (ex_a == 12 || ex_a == 13) {
      // libx86emu has already written what the instruction writes.
      compare_memory = false;
      break;
    }
    // Unicorn meets the adapters' window as it translates a block that
    // reaches into it, before any of the block runs: the block of this
    // instruction, which then did not run (the interpreter's write is not
    // compared), or, as it stops a budgeted run at the start of the
    // instruction past the budget once it has translated the block that
    // holds it, the next one's. A block spans at most a page.
    if (end_a == CpuEnd::stopped && ex_a < 0 && end_b == CpuEnd::fetch_from_window) {
      const std::uint64_t next =
          std::uint64_t{a.reg(CpuRegister::cs)} * 16 + a.reg(CpuRegister::eip);
      check(next + page_size > mirald::Video::window_begin && next < mirald::Video::window_end,
            "Unicorn meets the window only within a block of it", [&] { return trail.text(); });
      if (b.reg(CpuRegister::cs) == cs && b.reg(CpuRegister::eip) == eip) compare_memory = false;
      break;
    }
    check(ex_a == ex_b, "both engines meet the same interrupt or exception", [&] {
      return "interpreter " + std::to_string(ex_a) + ", Unicorn " + std::to_string(ex_b) +
             " after " + trail.text();
    });
    check(end_a == end_b || ex_a == 6, "both engines end the step alike", [&] {
      return std::to_string(static_cast<int>(end_a)) + " against " +
             std::to_string(static_cast<int>(end_b)) + " after " + trail.text();
    });

    const std::uint32_t flag_mask = compared_flags & ~undefined.flags;
    if (undefined.destination ||
        (undefined.destination_if_zero && (a.reg(CpuRegister::eflags) & mirald::test::flag_zf)))
      for (CpuRegister r : general) a.set_reg(r, b.reg(r));
    const std::string apart = registers_apart(a, b, flag_mask);
    check(apart.empty(), "the registers agree after each instruction",
          [&] { return apart + "after " + trail.text(); });
    if (ex_a >= 0 || end_a != CpuEnd::stopped) break;
    // What is undefined, the interpreter takes from Unicorn, so that what
    // follows starts alike.
    if (undefined.flags != 0) a.set_reg(CpuRegister::eflags, b.reg(CpuRegister::eflags));
  }

  const std::uint8_t* ma = a.memory();
  const std::uint8_t* mb = b.memory();
  const std::size_t at = compare_memory ? mirald::test::first_difference(ma, mb, memory_size) : 0;
  check(at == memory_size || !compare_memory, "the memory agrees", [&] {
    return "at " + hex(static_cast<std::uint32_t>(at)) + ": " + hex(ma[at]).substr(6) +
           " against " + hex(mb[at]).substr(6) + " after " + trail.text();
  });
  restore(a);
  restore(b);
  // Unicorn 2.0.1 remembers an exception that its hook took (QEMU's
  // old_exception) and makes the next one a double fault: after one, the
  // engines start again from a fresh CPU.
  if (interpreter.interrupt >= 0 || unicorn.interrupt >= 0)
    for (auto& s : all_sides()) s.reset();
  return 0;
}
