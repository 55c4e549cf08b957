#include "machine/pc.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>

#include "machine/cpu_engine.h"
#include "machine/idle_rules.h"
#include "machine/instruction_count.h"
#include "machine/service_call.h"
#include "machine/service_contracts.h"
#include "machine/service_table.h"
#include "machine/services.h"

namespace mirald {
namespace {

constexpr std::size_t memory_size = 0x110000;  // 1 MB and the 64 KB above it
constexpr std::uint16_t memory_top = 0xA000;   // first segment past the program's memory
constexpr std::size_t segment_size = 0x10000;
constexpr std::uint16_t start_sp = 0xFFFE;
// DOS keeps this much of a COM segment for the PSP and the stack.
constexpr std::size_t max_image = segment_size - start_ip - 0x100;

constexpr std::uint32_t carry_flag = 0x0001;
constexpr std::uint32_t zero_flag = 0x0040;

const char* exception_name(std::uint32_t intno) {
  switch (intno) {
    case 0:
      return "divide error";
    case 1:
      return "single-step trap";
    case 5:
      return "bound range exceeded";
    case 6:
      return "invalid instruction";
    case 13:
      return "general protection fault";
    default:
      return nullptr;
  }
}

}  // namespace

struct Pc::Impl {
  PcOptions options;
  std::unique_ptr<CpuEngine> engine;
  Services services{memory(), options};
  std::vector<ServiceFunction> missing;  // in the order of their first calls

  enum class Reason { none, waiting, idle, ended, slice, crashed };
  Reason reason = Reason::none;
  bool ended = false;
  bool crashed = false;
  std::string crash_message;
  std::uint64_t blocks = 0;
  IdleRules idle;
  std::uint64_t budget = 0;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  std::uint64_t code_base = 0;  // CS * 16 as last read
  InstructionCount counted;
  Garbler garbler;  // strict mode
  std::optional<OlderCpu> older;
  std::atomic<std::uint32_t>* where = nullptr;

  Impl(std::span<const std::uint8_t> image, PcOptions opts);

  std::uint8_t* memory() const { return engine->memory(); }

  std::uint8_t* segment_base(std::uint16_t seg) { return memory() + std::size_t{seg} * 16; }
  std::uint16_t reg16(CpuRegister r) const { return static_cast<std::uint16_t>(engine->reg(r)); }
  std::uint32_t reg32(CpuRegister r) const { return engine->reg(r); }
  void set_reg16(CpuRegister r, std::uint16_t v);
  Regs registers();
  void put_registers(const Regs& call, const Regs& answer);
  void stop(Reason why);
  void back_up_over_int();
  void crash(const std::string& what);
  bool software_interrupt(std::uint32_t intno);
  WideRegs wide_registers();
  void put_wide_registers(const WideRegs& before, const WideRegs& after);

  void interrupt(std::uint32_t intno);
  void note_missing(const ServiceTable& table, const Regs& call);
  void older_cpu(std::uint64_t address);

  static void on_interrupt(void* self, std::uint32_t intno);
  // At every block: kept to a few instructions, the rare cases apart.
  static void on_block(void* self, std::uint64_t address);
  [[gnu::noinline]] bool within_segment(std::uint64_t address);
  [[gnu::noinline]] void look_at_clock();
  static void on_code(void* self, std::uint64_t address);
  static void on_older_cpu(void* self, std::uint64_t address);
};

Pc::Impl::Impl(std::span<const std::uint8_t> image, PcOptions opts)
    : options(std::move(opts)),
      engine(open_cpu_engine(options.engine, memory_size, Video::window_begin, Video::window_end,
                             CpuHooks{this, &on_interrupt, &on_block})) {
  services.dos.files.disk_space(options.disk_space);
  services.dos.files.set_rule(options.any_file_name
                                  ? FileRule::every_name()
                                  : FileRule::of_copy(image, options.program_file));
  if (image.size() > max_image) {
    throw std::invalid_argument(
        "the program does not fit in a COM segment: " + std::to_string(image.size()) +
        " bytes, at most " + std::to_string(max_image));
  }
  const std::uint64_t seg_linear = std::uint64_t{program_segment} * 16;
  if (options.count_instructions)
    engine->add_instruction_hook(seg_linear, seg_linear + segment_size - 1, &on_code, this);
  if (options.cpu != Cpu::i80386) {
    older.emplace(options.cpu);
    engine->add_instruction_hook(0, memory_size - 1, &on_older_cpu, this);
  }

  // Every interrupt vector points at an IRET in the BIOS segment, as on a
  // PC where DOS and the drivers are loaded: a program may check that a
  // vector is set before it calls through it. The calls themselves are
  // answered by the hook above.
  constexpr std::uint32_t iret_linear = 0xFFF53;  // F000:FF53
  memory()[iret_linear] = 0xCF;
  for (int vector = 0; vector < 256; ++vector) {
    memory()[vector * 4 + 0] = 0x53;
    memory()[vector * 4 + 1] = 0xFF;
    memory()[vector * 4 + 2] = 0x00;
    memory()[vector * 4 + 3] = 0xF0;
  }

  // The PSP as DOS builds it, so far as a COM program looks at it.
  std::uint8_t* psp = segment_base(program_segment);
  psp[0] = 0xCD;  // INT 20h: where a RET from the top of the stack lands
  psp[1] = 0x20;
  psp[2] = low(memory_top);
  psp[3] = high(memory_top);
  psp[0x80] = 0;     // empty command tail
  psp[0x81] = 0x0D;  // ended by CR
  std::memcpy(psp + start_ip, image.data(), image.size());

  for (CpuRegister r : {CpuRegister::cs, CpuRegister::ds, CpuRegister::es, CpuRegister::ss})
    set_reg16(r, program_segment);
  engine->set_reg(CpuRegister::eip, start_ip);
  engine->set_reg(CpuRegister::esp, start_sp);
}

// The upper half stays as it was.
void Pc::Impl::set_reg16(CpuRegister r, std::uint16_t v) {
  engine->set_reg(r, (engine->reg(r) & 0xFFFF0000u) | v);
}

Regs Pc::Impl::registers() {
  const std::uint32_t flags = reg32(CpuRegister::eflags);
  return Regs{.ax = reg16(CpuRegister::eax),
              .bx = reg16(CpuRegister::ebx),
              .cx = reg16(CpuRegister::ecx),
              .dx = reg16(CpuRegister::edx),
              .carry = (flags & carry_flag) != 0,
              .zero = (flags & zero_flag) != 0,
              .si = reg16(CpuRegister::esi),
              .di = reg16(CpuRegister::edi),
              .bp = reg16(CpuRegister::ebp),
              .ds = reg16(CpuRegister::ds),
              .es = reg16(CpuRegister::es)};
}

// Only what the service changed is written back.
void Pc::Impl::put_registers(const Regs& call, const Regs& answer) {
  const std::pair<CpuRegister, std::uint16_t Regs::*> words[] = {
      {CpuRegister::eax, &Regs::ax}, {CpuRegister::ebx, &Regs::bx}, {CpuRegister::ecx, &Regs::cx},
      {CpuRegister::edx, &Regs::dx}, {CpuRegister::esi, &Regs::si}, {CpuRegister::edi, &Regs::di},
      {CpuRegister::ebp, &Regs::bp}, {CpuRegister::ds, &Regs::ds},  {CpuRegister::es, &Regs::es}};
  for (const auto& [id, reg] : words) {
    if (answer.*reg != call.*reg) set_reg16(id, answer.*reg);
  }
  if (answer.carry != call.carry || answer.zero != call.zero) {
    std::uint32_t flags = reg32(CpuRegister::eflags) & ~(carry_flag | zero_flag);
    if (answer.carry) flags |= carry_flag;
    if (answer.zero) flags |= zero_flag;
    engine->set_reg(CpuRegister::eflags, flags);
  }
}

WideRegs Pc::Impl::wide_registers() {
  return WideRegs{reg32(CpuRegister::eax), reg32(CpuRegister::ebx),    reg32(CpuRegister::ecx),
                  reg32(CpuRegister::edx), reg32(CpuRegister::esi),    reg32(CpuRegister::edi),
                  reg32(CpuRegister::ebp), reg32(CpuRegister::eflags), reg16(CpuRegister::fs),
                  reg16(CpuRegister::gs)};
}

void Pc::Impl::put_wide_registers(const WideRegs& before, const WideRegs& after) {
  const std::pair<CpuRegister, std::uint32_t WideRegs::*> longs[] = {
      {CpuRegister::eax, &WideRegs::eax}, {CpuRegister::ebx, &WideRegs::ebx},
      {CpuRegister::ecx, &WideRegs::ecx}, {CpuRegister::edx, &WideRegs::edx},
      {CpuRegister::esi, &WideRegs::esi}, {CpuRegister::edi, &WideRegs::edi},
      {CpuRegister::ebp, &WideRegs::ebp}, {CpuRegister::eflags, &WideRegs::eflags}};
  for (const auto& [id, reg] : longs) {
    if (after.*reg != before.*reg) engine->set_reg(id, after.*reg);
  }
  if (after.fs != before.fs) set_reg16(CpuRegister::fs, after.fs);
  if (after.gs != before.gs) set_reg16(CpuRegister::gs, after.gs);
}

void Pc::Impl::stop(Reason why) {
  reason = why;
  engine->stop();
}

// A call that must wait is made again when the run resumes.
void Pc::Impl::back_up_over_int() {
  engine->set_reg(CpuRegister::eip, reg32(CpuRegister::eip) - 2);
  stop(Reason::waiting);
}

void Pc::Impl::crash(const std::string& what) {
  char where[32];
  std::snprintf(where, sizeof where, " at %04X:%04X", reg16(CpuRegister::cs),
                reg32(CpuRegister::eip));
  crash_message = "the program crashed: " + what + where;
  crashed = true;
}

// CPU exceptions reach the same hook as INT instructions; an INT leaves IP
// just past its own bytes, a fault leaves it on the faulting instruction.
bool Pc::Impl::software_interrupt(std::uint32_t intno) {
  const std::uint8_t* code = segment_base(reg16(CpuRegister::cs));
  const auto ip = static_cast<std::uint16_t>(reg32(CpuRegister::eip));
  const auto before = [&](int back) { return code[static_cast<std::uint16_t>(ip - back)]; };
  if (before(2) == 0xCD && before(1) == intno) return true;
  if (intno == 3) return before(1) == 0xCC;
  if (intno == 4) return before(1) == 0xCE;
  return false;
}

void Pc::Impl::interrupt(std::uint32_t intno) {
  // Vector 0 leads to DOS's divide-overflow exit, whether a fault or an INT
  // got there; that also settles an INT 0 just before a faulting divide.
  if (intno == 0 || !software_interrupt(intno)) {
    const char* name = exception_name(intno);
    crash(name ? name : "CPU exception " + std::to_string(intno));
    return stop(Reason::crashed);
  }
  const Regs call = registers();
  const ServiceTable* table = service_table(static_cast<std::uint8_t>(intno));
  const std::uint16_t function = table ? table->function_of(call) : 0;
  const ServiceRow* row = table ? table->row(function) : nullptr;
  const Input input = table ? table->input(row) : Input::none;
  if (idle.waits_before(input)) return back_up_over_int();
  Regs regs = call;
  const Answer answer = serve(services, table, row, regs);
  if (std::exchange(services.code_written, false)) {
    // Code already translated from the bytes just written would be stale.
    engine->sync();
  }
  switch (answer) {
    case Answer::missing:
      note_missing(*table, call);
      [[fallthrough]];
    case Answer::done:
      put_registers(call, regs);
      if (options.strict_services) {
        if (!row || !row->contract) {
          char what[64];
          std::snprintf(what, sizeof what,
                        "INT %02Xh with AX = %04Xh calls no function that copies use", intno,
                        call.ax);
          crash(what);
          return stop(Reason::crashed);
        }
        const WideRegs before = wide_registers();
        WideRegs after = before;
        garbler.garble(row->contract->after(regs), after);
        put_wide_registers(before, after);
      }
      if (idle.waits_after(input, regs, services.printer, services.mouse, blocks))
        stop(Reason::waiting);
      else if (idle.finds_idle(input, regs) && options.stop_at_idle)
        stop(Reason::idle);
      return;
    case Answer::wait:
      return back_up_over_int();
    case Answer::end:
      ended = true;
      return stop(Reason::ended);
  }
}

void Pc::Impl::note_missing(const ServiceTable& table, const Regs& call) {
  const ServiceFunction function{table.interrupt, table.function_of(call)};
  if (missing.size() < max_missing_services &&
      std::find(missing.begin(), missing.end(), function) == missing.end())
    missing.push_back(function);
}

// Runs before each instruction on an older processor.
void Pc::Impl::older_cpu(std::uint64_t address) {
  if (older->flags_pushed())
    older->pushed_flags(segment_base(reg16(CpuRegister::ss))[reg16(CpuRegister::esp) + 1]);
  if (address + 1 >= memory_size) return;
  if (const char* why = older->lacks(memory()[address])) {
    crash(why);
    stop(Reason::crashed);
  }
}

void Pc::Impl::on_interrupt(void* self, std::uint32_t intno) {
  static_cast<Impl*>(self)->interrupt(intno);
}

void Pc::Impl::on_block(void* self, std::uint64_t address) {
  auto* impl = static_cast<Impl*>(self);
  // CS is read again only when a block lies outside the segment last seen.
  if (address - impl->code_base > 0xFFFF && !impl->within_segment(address)) return;
  if (impl->where)
    impl->where->store(
        static_cast<std::uint32_t>(impl->code_base << 12 | (address - impl->code_base)),
        std::memory_order_relaxed);
  if (++impl->blocks >= impl->budget) return impl->stop(Reason::slice);
  // The clock is read every 256 blocks only: under a hypervisor a reading
  // costs some 100 ns, a tenth of a repaint's time when taken every 16.
  if (impl->deadline && (impl->blocks & 255) == 0) impl->look_at_clock();
}

// Unicorn lets IP run on past FFFFh, where a run resumed later would wrap
// it: code that runs off the end of its segment is a crash.
bool Pc::Impl::within_segment(std::uint64_t address) {
  code_base = std::uint64_t{reg16(CpuRegister::cs)} * 16;
  if (address - code_base <= 0xFFFF) return true;
  crash("the code ran past the end of its 64 KB segment");
  stop(Reason::crashed);
  return false;
}

void Pc::Impl::look_at_clock() {
  if (std::chrono::steady_clock::now() >= *deadline) stop(Reason::slice);
}

void Pc::Impl::on_code(void* self, std::uint64_t address) {
  auto* impl = static_cast<Impl*>(self);
  impl->counted.executed(impl->memory() + address, address);
}

void Pc::Impl::on_older_cpu(void* self, std::uint64_t address) {
  static_cast<Impl*>(self)->older_cpu(address);
}

Pc::Pc(std::span<const std::uint8_t> image, PcOptions options)
    : impl_(std::make_unique<Impl>(image, std::move(options))) {}

Pc::~Pc() = default;

Stop Pc::run(std::uint64_t max_blocks, std::chrono::steady_clock::duration max_time) {
  Impl& m = *impl_;
  if (m.ended) return Stop::ended;
  if (m.crashed) return Stop::crashed;
  if (max_blocks == 0) return Stop::slice;
  m.reason = Impl::Reason::none;
  m.blocks = 0;
  m.budget = max_blocks;
  m.deadline.reset();
  if (max_time > max_time.zero()) m.deadline = std::chrono::steady_clock::now() + max_time;
  // A HLT stops the engine with no reason of ours: on a PC the next timer
  // tick wakes the CPU, so the program goes on within the same budget.
  CpuEnd end;
  do {
    // What the host wrote since the last run, the caller or a service.
    m.engine->sync();
    end = m.engine->run();
  } while (end == CpuEnd::stopped && m.reason == Impl::Reason::none && m.blocks < m.budget);
  if (m.reason == Impl::Reason::crashed) return Stop::crashed;
  switch (end) {
    case CpuEnd::stopped:
      break;
    case CpuEnd::invalid_instruction:
      m.crash("invalid instruction");
      return Stop::crashed;
    case CpuEnd::fetch_from_window:
      // The adapters' window is reached through callbacks, not as RAM.
      m.crash("the code ran into the screen memory, where this PC runs no code");
      return Stop::crashed;
    case CpuEnd::outside_memory:
      m.crash("memory access outside the PC's memory");
      return Stop::crashed;
    case CpuEnd::engine_fault:
      m.crash(m.engine->error());
      return Stop::crashed;
  }
  switch (m.reason) {
    case Impl::Reason::waiting:
      return Stop::waiting;
    case Impl::Reason::idle:
      return Stop::idle;
    case Impl::Reason::ended:
      return Stop::ended;
    default:
      // The budget is spent.
      return Stop::slice;
  }
}

bool Pc::ended() const { return impl_->ended; }

std::uint8_t Pc::exit_code() const { return impl_->services.dos.exit_code; }

const std::string& Pc::console_output() const { return impl_->services.dos.console.written(); }

const std::string& Pc::crash_message() const { return impl_->crash_message; }

Video& Pc::video() { return impl_->services.video; }
Keyboard& Pc::keyboard() { return impl_->services.keyboard; }
Mouse& Pc::mouse() { return impl_->services.mouse; }
Printer& Pc::printer() { return impl_->services.printer; }
DosFiles& Pc::files() { return impl_->services.dos.files; }
const DiskNotes& Pc::disk_notes() const { return impl_->services.dos.files.notes(); }
const Video& Pc::video() const { return impl_->services.video; }

std::span<std::uint8_t> Pc::segment_memory() {
  return std::span(impl_->segment_base(program_segment), segment_size);
}

std::uint16_t Pc::segment() const { return program_segment; }

void Pc::show_position(std::atomic<std::uint32_t>* where) { impl_->where = where; }

std::uint64_t Pc::instructions() const { return impl_->counted.instructions(); }

std::uint64_t Pc::repetitions() const { return impl_->counted.repetitions(); }

const std::vector<ServiceFunction>& Pc::missing_services() const { return impl_->missing; }

}  // namespace mirald
