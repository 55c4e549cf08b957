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
#include "machine/dos/console.h"
#include "machine/dos/error.h"
#include "machine/dos/system.h"
#include "machine/instruction_count.h"
#include "machine/service_call.h"
#include "machine/service_contracts.h"

namespace mirald {
namespace {

constexpr std::size_t memory_size = 0x110000;  // 1 MB and the 64 KB above it
constexpr std::uint16_t memory_top = 0xA000;   // first segment past the program's memory
constexpr std::size_t segment_size = 0x10000;
// Blocks a program may run on held mouse buttons before it counts as idle.
constexpr std::uint64_t held_buttons_settle = 20000;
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
  CpuEngine engine{memory_size, Video::window_begin, Video::window_end,
                   this,        &on_interrupt,       &on_block};
  Video video;
  Keyboard keyboard;
  Mouse mouse;
  Printer printer;
  DosFiles files;
  DosConsole console{keyboard};
  DosSystem system{memory(), options.drive};
  std::vector<ServiceFunction> missing;  // in the order of their first calls

  enum class Reason { none, waiting, ended, slice, crashed, renew };
  Reason reason = Reason::none;
  bool ended = false;
  bool crashed = false;
  std::string crash_message;
  std::uint64_t blocks = 0;
  bool idle_after_status = false;  // a status query found no key
  std::uint64_t budget = 0;
  std::optional<std::chrono::steady_clock::time_point> deadline;
  std::uint64_t code_base = 0;  // CS * 16 as last read
  InstructionCount counted;
  std::uint8_t exit_code = 0;
  std::uint64_t noise_state = 0x9E3779B97F4A7C15;  // strict mode's garbage
  bool after_pushf = false;                        // Cpu below a 386
  std::atomic<std::uint32_t>* where = nullptr;

  Impl(std::span<const std::uint8_t> image, PcOptions opts);

  uc_engine* uc() const { return engine.get(); }
  std::uint8_t* memory() const { return engine.memory(); }

  std::uint8_t* segment_base(std::uint16_t seg) { return memory() + std::size_t{seg} * 16; }
  std::uint16_t reg16(int id);
  std::uint32_t reg32(int id);
  void set_reg16(int id, std::uint16_t v);
  Regs registers();
  void put_registers(const Regs& call, const Regs& answer);
  void stop(Reason why);
  void back_up_over_int();
  void crash(const std::string& what);
  bool software_interrupt(std::uint32_t intno);
  bool input_query(std::uint32_t intno);

  void interrupt(std::uint32_t intno);
  Answer serve(std::uint32_t intno, Regs& regs);
  Answer dos(Regs& regs);
  Answer dos_files(Regs& regs);
  void idle_rules(std::uint32_t intno, const Regs& call, const Regs& answer);
  void note_missing(std::uint32_t intno, const Regs& call);
  void garble(const Undefined& undefined);
  void older_cpu(std::uint64_t address);

  static void on_interrupt(void* self, std::uint32_t intno);
  static void on_block(void* self, std::uint64_t address);
  static void on_code(uc_engine* uc, std::uint64_t address, std::uint32_t size, void* self);
  static void on_older_cpu(uc_engine* uc, std::uint64_t address, std::uint32_t size, void* self);
};

Pc::Impl::Impl(std::span<const std::uint8_t> image, PcOptions opts)
    : options(std::move(opts)),
      video(memory(), options.mono, options.screen_attr),
      mouse(options.mouse),
      files(options.dir, options.drive, options.read_only) {
  files.disk_space(options.disk_space);
  if (image.size() > max_image) {
    throw std::invalid_argument(
        "the program does not fit in a COM segment: " + std::to_string(image.size()) +
        " bytes, at most " + std::to_string(max_image));
  }
  const std::uint64_t seg_linear = std::uint64_t{program_segment} * 16;
  if (options.count_instructions)
    engine.add_hook(UC_HOOK_CODE, reinterpret_cast<void*>(&on_code), this, seg_linear,
                    seg_linear + segment_size - 1);
  if (options.cpu != Cpu::i80386)
    engine.add_hook(UC_HOOK_CODE, reinterpret_cast<void*>(&on_older_cpu), this, 1, 0);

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

  for (int id : {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS}) {
    set_reg16(id, program_segment);
  }
  set_reg16(UC_X86_REG_FS, 0);
  set_reg16(UC_X86_REG_GS, 0);
  std::uint32_t eip = start_ip;
  uc_reg_write(uc(), UC_X86_REG_EIP, &eip);
  set_reg16(UC_X86_REG_SP, start_sp);
}

std::uint16_t Pc::Impl::reg16(int id) {
  std::uint16_t v = 0;
  uc_reg_read(uc(), id, &v);
  return v;
}

std::uint32_t Pc::Impl::reg32(int id) {
  std::uint32_t v = 0;
  uc_reg_read(uc(), id, &v);
  return v;
}

void Pc::Impl::set_reg16(int id, std::uint16_t v) { uc_reg_write(uc(), id, &v); }

Regs Pc::Impl::registers() {
  const std::uint32_t flags = reg32(UC_X86_REG_EFLAGS);
  return Regs{reg16(UC_X86_REG_AX), reg16(UC_X86_REG_BX),      reg16(UC_X86_REG_CX),
              reg16(UC_X86_REG_DX), (flags & carry_flag) != 0, (flags & zero_flag) != 0,
              reg16(UC_X86_REG_SI), reg16(UC_X86_REG_ES)};
}

// Only what the service changed is written back.
void Pc::Impl::put_registers(const Regs& call, const Regs& answer) {
  if (answer.ax != call.ax) set_reg16(UC_X86_REG_AX, answer.ax);
  if (answer.bx != call.bx) set_reg16(UC_X86_REG_BX, answer.bx);
  if (answer.cx != call.cx) set_reg16(UC_X86_REG_CX, answer.cx);
  if (answer.dx != call.dx) set_reg16(UC_X86_REG_DX, answer.dx);
  if (answer.si != call.si) set_reg16(UC_X86_REG_SI, answer.si);
  if (answer.es != call.es) set_reg16(UC_X86_REG_ES, answer.es);
  if (answer.carry != call.carry || answer.zero != call.zero) {
    std::uint32_t flags = reg32(UC_X86_REG_EFLAGS) & ~(carry_flag | zero_flag);
    if (answer.carry) flags |= carry_flag;
    if (answer.zero) flags |= zero_flag;
    uc_reg_write(uc(), UC_X86_REG_EFLAGS, &flags);
  }
}

void Pc::Impl::stop(Reason why) {
  reason = why;
  uc_emu_stop(uc());
}

// A call that must wait is made again when the run resumes.
void Pc::Impl::back_up_over_int() {
  const std::uint32_t eip = reg32(UC_X86_REG_EIP) - 2;
  uc_reg_write(uc(), UC_X86_REG_EIP, &eip);
  stop(Reason::waiting);
}

void Pc::Impl::crash(const std::string& what) {
  char where[32];
  std::snprintf(where, sizeof where, " at %04X:%04X", reg16(UC_X86_REG_CS), reg32(UC_X86_REG_EIP));
  crash_message = "the program crashed: " + what + where;
  crashed = true;
}

// CPU exceptions reach the same hook as INT instructions; an INT leaves IP
// just past its own bytes, a fault leaves it on the faulting instruction.
bool Pc::Impl::software_interrupt(std::uint32_t intno) {
  const std::uint8_t* code = segment_base(reg16(UC_X86_REG_CS));
  const auto ip = static_cast<std::uint16_t>(reg32(UC_X86_REG_EIP));
  const auto before = [&](int back) { return code[static_cast<std::uint16_t>(ip - back)]; };
  if (before(2) == 0xCD && before(1) == intno) return true;
  if (intno == 3) return before(1) == 0xCC;
  if (intno == 4) return before(1) == 0xCE;
  return false;
}

// A call that reads the keyboard or the mouse; setting the pointer is not.
bool Pc::Impl::input_query(std::uint32_t intno) {
  const std::uint16_t ax = reg16(UC_X86_REG_AX);
  switch (intno) {
    case 0x16:
      return true;
    case 0x21:
      return high(ax) == 0x08 || high(ax) == 0x0B;
    case 0x33:
      return ax != 0x04;
    default:
      return false;
  }
}

void Pc::Impl::interrupt(std::uint32_t intno) {
  // Vector 0 leads to DOS's divide-overflow exit, whether a fault or an INT
  // got there; that also settles an INT 0 just before a faulting divide.
  if (intno == 0 || !software_interrupt(intno)) {
    const char* name = exception_name(intno);
    crash(name ? name : "CPU exception " + std::to_string(intno));
    return stop(Reason::crashed);
  }
  if (idle_after_status && input_query(intno)) {
    idle_after_status = false;
    return back_up_over_int();
  }
  const Regs call = registers();
  Regs regs = call;
  switch (serve(intno, regs)) {
    case Answer::missing:
      note_missing(intno, call);
      [[fallthrough]];
    case Answer::done:
      put_registers(call, regs);
      if (options.strict_services) {
        const std::optional<Undefined> undefined = undefined_after(intno, call, regs);
        if (!undefined) {
          char what[64];
          std::snprintf(what, sizeof what,
                        "INT %02Xh with AX = %04Xh calls no function that copies use", intno,
                        call.ax);
          crash(what);
          return stop(Reason::crashed);
        }
        garble(*undefined);
      }
      return idle_rules(intno, call, regs);
    case Answer::wait:
      return back_up_over_int();
    case Answer::end:
      ended = true;
      return stop(Reason::ended);
  }
}

Answer Pc::Impl::serve(std::uint32_t intno, Regs& regs) {
  switch (intno) {
    case 0x10:  // BIOS video
      return video.interrupt(regs);
    case 0x16:  // BIOS keyboard
      return keyboard.interrupt(regs);
    case 0x17:  // BIOS printer
      return printer.interrupt(regs);
    case 0x20:  // DOS: end the program
      return Answer::end;
    case 0x21:  // DOS
      return dos(regs);
    case 0x33:  // mouse driver
      return mouse.interrupt(regs);
    default:
      // No handler behind the vector: the call changes nothing.
      return Answer::done;
  }
}

Answer Pc::Impl::dos(Regs& regs) {
  switch (high(regs.ax)) {
    case 0x00:  // end the program
    case 0x4C:  // end the program with a return code
      exit_code = low(regs.ax);
      return Answer::end;
    case 0x02:  // write a character
    case 0x09:  // write a string
      return console.output(regs, std::span(segment_base(reg16(UC_X86_REG_DS)), segment_size));
    case 0x08:  // read a character without echo
    case 0x0B:  // is a character waiting?
      return console.interrupt(regs);
    case 0x19:  // current drive
    case 0x2A:  // get the date
    case 0x2C:  // get the time
    case 0x30:  // DOS version
    case 0x33:  // the Ctrl-Break flag
    case 0x35:  // get an interrupt vector
    case 0x47:  // current directory
      return system.interrupt(regs, std::span(segment_base(reg16(UC_X86_REG_DS)), segment_size));
    case 0x3C:  // create a file
    case 0x3D:  // open a file
    case 0x3E:  // close a handle
    case 0x3F:  // read from a handle
    case 0x40:  // write to a handle
    case 0x41:  // delete a file
    case 0x42:  // move the file pointer
      return dos_files(regs);
    default:
      regs.ax = dos_error::invalid_function;
      regs.carry = true;
      return Answer::missing;
  }
}

Answer Pc::Impl::dos_files(Regs& regs) {
  const bool read = high(regs.ax) == 0x3F;
  const std::uint16_t ds = reg16(UC_X86_REG_DS);
  const Answer answer = files.interrupt(regs, std::span(segment_base(ds), segment_size));
  if (read && !regs.carry && regs.ax > 0) {
    // Code already translated from the bytes just read would be stale.
    engine.sync();
  }
  return answer;
}

// When a program that polls counts as waiting for input.
void Pc::Impl::idle_rules(std::uint32_t intno, const Regs& call, const Regs& answer) {
  const std::uint8_t function = high(call.ax);
  if (intno == 0x21 && function == 0x0B && low(answer.ax) == 0) {
    // Idle: the program waits at its next look at the keyboard or mouse,
    // after what it does on finding nothing (such as recentring the
    // pointer), so that input given then is what that look sees.
    idle_after_status = true;
  } else if (intno == 0x16 && (function == 0x01 || function == 0x11) && answer.zero &&
             printer.refusing()) {
    // A program retrying a refused byte polls here between attempts.
    stop(Reason::waiting);
  } else if (intno == 0x33 && call.ax == 0x03 && mouse.installed() && mouse.buttons() != 0 &&
             blocks >= held_buttons_settle) {
    // While buttons are held a program may act on them on every poll and
    // never ask for a key. Once it has gone on so for a while, its next look
    // at the buttons waits for the user's next move.
    stop(Reason::waiting);
  }
}

void Pc::Impl::note_missing(std::uint32_t intno, const Regs& call) {
  // The mouse driver takes its function in AX, the others in AH.
  const ServiceFunction function{static_cast<std::uint8_t>(intno),
                                 intno == 0x33 ? call.ax : std::uint16_t{high(call.ax)}};
  if (missing.size() < max_missing_services &&
      std::find(missing.begin(), missing.end(), function) == missing.end())
    missing.push_back(function);
}

// xorshift64: the same garbage on every run, so that a failure repeats.
void Pc::Impl::garble(const Undefined& undefined) {
  const auto noise = [this] {
    noise_state ^= noise_state << 13;
    noise_state ^= noise_state >> 7;
    noise_state ^= noise_state << 17;
    return static_cast<std::uint32_t>(noise_state);
  };
  const std::pair<int, std::uint32_t> registers[] = {
      {UC_X86_REG_EAX, undefined.eax}, {UC_X86_REG_EBX, undefined.ebx},
      {UC_X86_REG_ECX, undefined.ecx}, {UC_X86_REG_EDX, undefined.edx},
      {UC_X86_REG_ESI, undefined.esi}, {UC_X86_REG_EDI, undefined.edi},
      {UC_X86_REG_EBP, undefined.ebp}, {UC_X86_REG_EFLAGS, undefined.eflags}};
  for (const auto& [id, mask] : registers) {
    if (mask == 0) continue;
    const std::uint32_t value = (reg32(id) & ~mask) | (noise() & mask);
    uc_reg_write(uc(), id, &value);
  }
  if (undefined.fs_gs) {
    set_reg16(UC_X86_REG_FS, static_cast<std::uint16_t>(noise()));
    set_reg16(UC_X86_REG_GS, static_cast<std::uint16_t>(noise()));
  }
}

// Runs before each instruction: the FLAGS word that the PUSHF just run put
// on the stack is made the older processor's, and an instruction that it
// lacks is a crash.
void Pc::Impl::older_cpu(std::uint64_t address) {
  if (after_pushf) {
    after_pushf = false;
    std::uint8_t* top = segment_base(reg16(UC_X86_REG_SS)) + reg16(UC_X86_REG_SP);
    top[1] = options.cpu == Cpu::i8086 ? (top[1] | 0xF0) : (top[1] & 0x0F);
  }
  if (address + 1 >= memory_size) return;
  const std::uint8_t op = memory()[address];
  switch (op) {
    case 0x9C:  // PUSHF
      after_pushf = true;
      return;
    case 0x0F:  // two-byte opcodes: the 80286 has them for protected mode only
    case 0x64:  // FS
    case 0x65:  // GS
    case 0x66:  // operand size
    case 0x67:  // address size
      crash(std::string(options.cpu == Cpu::i8086 ? "an 8086" : "an 80286") +
            " has no instruction that begins with this byte");
      return stop(Reason::crashed);
    default:
      return;
  }
}

void Pc::Impl::on_interrupt(void* self, std::uint32_t intno) {
  static_cast<Impl*>(self)->interrupt(intno);
}

void Pc::Impl::on_block(void* self, std::uint64_t address) {
  auto* impl = static_cast<Impl*>(self);
  if (impl->engine.worn()) return impl->stop(Reason::renew);
  // Unicorn lets IP run on past FFFFh, where a run resumed later would wrap
  // it: code that runs off the end of its segment is a crash. CS is read
  // again only when a block lies outside the segment last seen.
  if (address - impl->code_base > 0xFFFF) {
    impl->code_base = std::uint64_t{impl->reg16(UC_X86_REG_CS)} * 16;
    if (address - impl->code_base > 0xFFFF) {
      impl->crash("the code ran past the end of its 64 KB segment");
      return impl->stop(Reason::crashed);
    }
  }
  if (impl->where)
    impl->where->store(
        static_cast<std::uint32_t>(impl->code_base << 12 | (address - impl->code_base)),
        std::memory_order_relaxed);
  if (++impl->blocks >= impl->budget) return impl->stop(Reason::slice);
  // The clock is read every few blocks only: a hook runs at every block.
  if (impl->deadline && (impl->blocks & 15) == 0 &&
      std::chrono::steady_clock::now() >= *impl->deadline)
    impl->stop(Reason::slice);
}

void Pc::Impl::on_code(uc_engine*, std::uint64_t address, std::uint32_t, void* self) {
  auto* impl = static_cast<Impl*>(self);
  impl->counted.executed(impl->memory() + address, address);
}

void Pc::Impl::on_older_cpu(uc_engine*, std::uint64_t address, std::uint32_t, void* self) {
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
  // tick wakes the CPU, so the program goes on within the same budget. A
  // worn engine is renewed where it stopped.
  uc_err err;
  do {
    if (m.engine.worn()) {
      m.engine.renew();
      m.reason = Impl::Reason::none;
    }
    // What the host wrote since the last run, the caller or a service.
    m.engine.sync();
    const std::uint64_t begin =
        std::uint64_t{m.reg16(UC_X86_REG_CS)} * 16 + m.reg32(UC_X86_REG_EIP);
    err = uc_emu_start(m.uc(), begin, ~std::uint64_t{0}, 0, 0);
  } while (err == UC_ERR_OK &&
           (m.reason == Impl::Reason::none || m.reason == Impl::Reason::renew) &&
           m.blocks < m.budget);
  if (m.reason == Impl::Reason::crashed) return Stop::crashed;
  if (err != UC_ERR_OK) {
    switch (err) {
      case UC_ERR_INSN_INVALID:
        m.crash("invalid instruction");
        break;
      case UC_ERR_FETCH_PROT:
        // The adapters' window is reached through callbacks, not as RAM.
        m.crash("the code ran into the screen memory, where this PC runs no code");
        break;
      case UC_ERR_READ_UNMAPPED:
      case UC_ERR_WRITE_UNMAPPED:
      case UC_ERR_FETCH_UNMAPPED:
        m.crash("memory access outside the PC's memory");
        break;
      default:
        m.crash(uc_strerror(err));
        break;
    }
    return Stop::crashed;
  }
  switch (m.reason) {
    case Impl::Reason::waiting:
      return Stop::waiting;
    case Impl::Reason::ended:
      return Stop::ended;
    default:
      // The budget is spent.
      return Stop::slice;
  }
}

bool Pc::ended() const { return impl_->ended; }

std::uint8_t Pc::exit_code() const { return impl_->exit_code; }

const std::string& Pc::console_output() const { return impl_->console.written(); }

const std::string& Pc::crash_message() const { return impl_->crash_message; }

Video& Pc::video() { return impl_->video; }
Keyboard& Pc::keyboard() { return impl_->keyboard; }
Mouse& Pc::mouse() { return impl_->mouse; }
Printer& Pc::printer() { return impl_->printer; }
DosFiles& Pc::files() { return impl_->files; }
const Video& Pc::video() const { return impl_->video; }

std::span<std::uint8_t> Pc::segment_memory() {
  return std::span(impl_->segment_base(program_segment), segment_size);
}

std::uint16_t Pc::segment() const { return program_segment; }

void Pc::show_position(std::atomic<std::uint32_t>* where) { impl_->where = where; }

std::uint64_t Pc::instructions() const { return impl_->counted.instructions(); }

std::uint64_t Pc::repetitions() const { return impl_->counted.repetitions(); }

const std::vector<ServiceFunction>& Pc::missing_services() const { return impl_->missing; }

}  // namespace mirald
