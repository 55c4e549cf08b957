// The emulated PC: runs a copy's own machine code on a CPU engine (Unicorn,
// or the interpreter for tests and fuzzing), loaded as DOS loads a COM
// program, and answers its DOS, BIOS, mouse and printer calls itself. It is the boundary between an
// untrusted copy and the host: whatever the copy does, the host does not crash, its files stay in
// the chosen directory and a copy that never waits is stopped by a budget.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "machine/cpu_engine.h"
#include "machine/dos/files.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/mouse.h"
#include "machine/older_cpu.h"
#include "machine/printer.h"
#include "machine/services.h"
#include "machine/video.h"

namespace mirald {

// The services' options (machine/services.h), then the PC's own.
struct PcOptions : ServicesOptions {
  // What the files of that directory may grow by, as the disk's free space.
  std::uintmax_t disk_space = default_disk_space;
  // The file being run: the only one the copy's program name opens. The
  // copy's text name is the only other it reaches (machine/dos/file_rule.h).
  std::filesystem::path program_file = {};
  // Every plain name of the directory, for the emulated PC's own tests.
  bool any_file_name = false;
  bool count_instructions = false;  // exact count over the program's range
  // Every service garbles the registers and flags that its published
  // interface leaves undefined (machine/service_contracts.h).
  bool strict_services = false;
  Cpu cpu = Cpu::i80386;  // machine/older_cpu.h
  // run() also returns Stop::idle, where a copy's screen after a key is
  // done a repaint before the copy waits for the next one.
  bool stop_at_idle = false;
  // Unicorn, the product's; the interpreter runs the same code with the
  // same results, and starts faster.
  EngineKind engine = EngineKind::unicorn;
};

// Where a COM program runs: its segment, and the offset at which DOS puts
// its first byte and starts it.
inline constexpr std::uint16_t program_segment = 0x1000;
inline constexpr std::uint16_t start_ip = 0x100;

class Pc : public Machine {
 public:
  // Throws std::invalid_argument when the image does not fit in a COM segment.
  Pc(std::span<const std::uint8_t> image, PcOptions options);
  ~Pc() override;
  Pc(const Pc&) = delete;
  Pc& operator=(const Pc&) = delete;

  Stop run(std::uint64_t max_blocks, std::chrono::steady_clock::duration max_time =
                                         std::chrono::steady_clock::duration::zero()) override;

  bool ended() const override;
  // The code the program gave DOS as it ended, 0 when it gave none.
  std::uint8_t exit_code() const;
  // What the program wrote to DOS's standard output.
  const std::string& console_output() const;
  const std::string& crash_message() const override;

  Video& video() override;
  const Video& video() const override;
  Keyboard& keyboard() override;
  Mouse& mouse() override;
  Printer& printer() override;
  DosFiles& files();

  // Where the program runs, as (CS << 16) | IP of the block it entered
  // last, kept in `*where` from now on: a parent process reads it when the
  // engine dies in the middle of a run.
  void show_position(std::atomic<std::uint32_t>* where);

  // The program's 64 KB segment (PSP at 0, image at 0x100) and its number.
  std::span<std::uint8_t> segment_memory();
  std::uint16_t segment() const;

  // Instructions executed inside the program's segment so far (only with
  // PcOptions::count_instructions).
  std::uint64_t instructions() const;
  // The further runs of REP string instructions beyond their first, which
  // instructions() leaves out: one for each element that CX counts.
  std::uint64_t repetitions() const;

  const std::vector<ServiceFunction>& missing_services() const override;
  const DiskNotes& disk_notes() const override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace mirald
