// Random 16-bit code run on both CPU engines, the interpreter and Unicorn,
// one instruction at a time from the same registers and memory: after each
// instruction the registers agree but for what the 386 leaves undefined
// (tests/fuzz/undefined_results.h, which the engines are then made to agree
// on), the same interrupt or exception stops both, and at the end the whole
// memory agrees.
//
// Input: 32 bytes of EAX, EBX, ECX, EDX, ESI, EDI, EBP, ESP, two of FLAGS,
// then the code, loaded at 1000:0100 over a patterned segment.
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
// Past these a REP string instruction is not followed further.
constexpr std::uint32_t max_repetitions = 4096;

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
    return m;
  }();
  return memory;
}

void restore(CpuEngine& engine) {
  std::uint8_t* m = engine.memory();
  const std::uint8_t* p = pristine().data();
  for (std::size_t at = 0; at < memory_size; at += page_size)
    if (std::memcmp(m + at, p + at, page_size) != 0) std::memcpy(m + at, p + at, page_size);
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

std::string hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}

std::string state(CpuEngine& e) {
  std::string out;
  for (int r = 0; r <= static_cast<int>(CpuRegister::gs); ++r)
    out += std::string(names[r]) + "=" + hex(e.reg(static_cast<CpuRegister>(r))) + " ";
  return out;
}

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

  std::string trail;
  for (int step = 0; step < max_steps; ++step) {
    const std::uint32_t eip = a.reg(CpuRegister::eip);
    // Past its segment's end a 386 faults, where Unicorn runs on.
    if (eip > 0xFFF0 || (a.reg(CpuRegister::eflags) & trap_flag)) break;
    const std::uint64_t linear = std::uint64_t{a.reg(CpuRegister::cs)} * 16 + eip;
    if (linear + 16 > memory_size) break;
    const std::span<const std::uint8_t> bytes(a.memory() + linear, 16);
    const mirald::test::Undefined undefined =
        mirald::test::undefined_after(bytes, {a.reg(CpuRegister::ecx)});
    if (!undefined.compared) break;
    trail = hex(linear).substr(3) + " from " + state(a) + "\n" + trail;

    const std::uint32_t cx_before = a.reg(CpuRegister::ecx);
    const CpuEnd end_a = a.run(1);
    CpuEnd end_b = b.run(1);
    // A REP string instruction is one step of the interpreter and one for
    // each repetition on Unicorn.
    for (std::uint32_t n = 0;
         end_b == CpuEnd::stopped && unicorn.interrupt < 0 && b.reg(CpuRegister::eip) == eip &&
         b.reg(CpuRegister::cs) == a.reg(CpuRegister::cs) && b.reg(CpuRegister::ecx) != cx_before &&
         n < max_repetitions;
         ++n)
      end_b = b.run(1);
    if (b.reg(CpuRegister::eip) == eip && end_b == CpuEnd::stopped && unicorn.interrupt < 0 &&
        a.reg(CpuRegister::eip) != eip)
      break;  // too many repetitions to follow

    const int ex_a = exception_of(end_a, interpreter), ex_b = exception_of(end_b, unicorn);
    // The 386 checks real mode's 64 KB segment limits (exceptions 12 and 13),
    // which Unicorn does not.
    if ((ex_a == 12 || ex_a == 13) && ex_b < 0) break;
    check(ex_a == ex_b, "both engines meet the same interrupt or exception",
          "interpreter " + std::to_string(ex_a) + ", Unicorn " + std::to_string(ex_b) + " after " +
              trail);
    check(end_a == end_b || ex_a == 6, "both engines end the step alike", trail);

    const std::uint32_t flag_mask = compared_flags & ~undefined.flags;
    if (undefined.destination ||
        (undefined.destination_if_zero && (a.reg(CpuRegister::eflags) & mirald::test::flag_zf)))
      for (CpuRegister r : general) b.set_reg(r, a.reg(r));
    const std::string apart = registers_apart(a, b, flag_mask);
    check(apart.empty(), "the registers agree after each instruction", apart + "after " + trail);
    if (ex_a >= 0 || end_a != CpuEnd::stopped) break;
    // What is undefined, Unicorn takes from the interpreter, so that what
    // follows starts alike.
    if (undefined.flags != 0) b.set_reg(CpuRegister::eflags, a.reg(CpuRegister::eflags));
  }

  const std::uint8_t* ma = a.memory();
  const std::uint8_t* mb = b.memory();
  if (std::memcmp(ma, mb, memory_size) != 0) {
    std::size_t at = 0;
    while (ma[at] == mb[at]) ++at;
    check(false, "the memory agrees",
          "at " + hex(static_cast<std::uint32_t>(at)) + ": " + hex(ma[at]).substr(6) +
              " against " + hex(mb[at]).substr(6) + " after " + trail);
  }
  restore(a);
  restore(b);
  // Unicorn 2.0.1 remembers an exception that its hook took (QEMU's
  // old_exception) and makes the next one a double fault: after one, the
  // engines start again from a fresh CPU.
  if (interpreter.interrupt >= 0 || unicorn.interrupt >= 0)
    for (auto& s : all_sides()) s.reset();
  return 0;
}
