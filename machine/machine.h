// What a front end (the runner, shot) needs of an emulated PC running a
// copy, whether its engine runs in this process (Pc) or in a child process
// of its own (PcChild).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/dos/file_rule.h"
#include "machine/keyboard.h"
#include "machine/mouse.h"
#include "machine/printer.h"
#include "machine/service_names.h"
#include "machine/video.h"

namespace mirald {

inline constexpr std::size_t max_missing_services = 64;

// Why a run() returned.
enum class Stop {
  waiting,  // the program asked for input and found none, or looked at
            // mouse buttons held: deliver some
  ended,    // the program ended through DOS, or DOS's break handling ended it
  slice,    // the block budget of this run() is spent; call run() again
  crashed,  // CPU fault or invalid opcode: see crash_message()
  idle,     // asked for by PcOptions::stop_at_idle: the program has taken its
            // input and found no more, and shows what it will show until the
            // next; call run() again to take it on to its wait
};

class Machine {
 public:
  virtual ~Machine() = default;

  // Runs until the program waits for input, ends, crashes, or has run
  // `max_blocks` basic blocks or, when given, for `max_time`: a block can
  // take long when the program keeps rewriting its own code. After `ended`
  // or `crashed` it returns at once.
  virtual Stop run(std::uint64_t max_blocks, std::chrono::steady_clock::duration max_time =
                                                 std::chrono::steady_clock::duration::zero()) = 0;

  virtual bool ended() const = 0;
  virtual const std::string& crash_message() const = 0;

  virtual Video& video() = 0;
  virtual const Video& video() const = 0;
  virtual Keyboard& keyboard() = 0;
  virtual Mouse& mouse() = 0;
  virtual Printer& printer() = 0;

  // The BIOS, DOS and mouse functions that the program called and the PC
  // does not provide, each once, in the order of their first calls; at most
  // max_missing_services of them.
  virtual const std::vector<ServiceFunction>& missing_services() const = 0;

  // The names the program was refused and the files kept aside before a
  // create cut them, so far.
  virtual const DiskNotes& disk_notes() const = 0;
};

}  // namespace mirald
