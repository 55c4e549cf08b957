// An emulated PC whose CPU engine runs in a child process of its own.
// Whatever a copy does to the engine (an abort, a fault, memory without
// end, a hang inside one translation), the child dies or is killed and this
// process reports it as a crash and goes on: it keeps the terminal, the
// user's options and files outside the copy's directory. The keyboard,
// mouse, printer and video state (the screen with it) go over a socket
// before and after each run, and printed bytes as they come; where the
// program runs lies in memory both share, for the report of a crash.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "machine/child_confinement.h"
#include "machine/machine.h"
#include "machine/pc.h"
#include "machine/shared_processor.h"

namespace mirald {

class PcChild : public Machine {
 public:
  // Throws std::invalid_argument as Pc does, std::runtime_error when the
  // child cannot start.
  PcChild(std::span<const std::uint8_t> image, const PcOptions& options, ChildLimits limits = {});
  ~PcChild() override;
  PcChild(const PcChild&) = delete;
  PcChild& operator=(const PcChild&) = delete;

  Stop run(std::uint64_t max_blocks, std::chrono::steady_clock::duration max_time =
                                         std::chrono::steady_clock::duration::zero()) override;
  bool ended() const override;
  const std::string& crash_message() const override;
  Video& video() override;
  const Video& video() const override;
  Keyboard& keyboard() override;
  Mouse& mouse() override;
  Printer& printer() override;
  const std::vector<ServiceFunction>& missing_services() const override;
  const DiskNotes& disk_notes() const override;

  // Kills the child without waiting for the kernel to take its address
  // space apart (0.5 to 1 ms), for a process that ends soon after: whoever
  // inherits the child reaps it. The last state stays readable; run()
  // answers crashed from then on.
  void let_go();

  // The confinement layers in force in the child, and those the kernel
  // did not allow with the reason, as confine_child says.
  const std::string& confinement() const;
  const std::string& missing_layers() const;

 private:
  struct Shared;
  ChildLimits limits_;
  Shared* shared_ = nullptr;        // where the program runs, kept up by the child
  std::uint8_t* memory_ = nullptr;  // the screen, as the child last showed it
  Video video_;
  Keyboard keyboard_;
  Mouse mouse_;
  Printer printer_;
  std::vector<ServiceFunction> missing_;
  DiskNotes disk_notes_;
  pid_t pid_ = -1;
  int channel_ = -1;
  int child_stderr_ = -1;
  bool ended_ = false;
  bool dead_ = false;
  std::string crash_message_;
  std::string confinement_;
  std::string missing_layers_;
  SharedProcessor processor_;  // held from a run to the next wait

  // One Run message and its Done.
  Stop exchange(std::uint64_t max_blocks, std::chrono::steady_clock::duration max_time);
  // Waits for the child's word that its PC is built, or why not.
  void handshake();
  // Ends the child if it lives and lets go of what it shared.
  void shut();
  // Waits for the child's next message other than printed bytes, which go
  // to the printer on the way; false once the child is gone, with the crash
  // message set. `patience` bounds the wait, zero for none.
  bool receive(std::vector<std::uint8_t>& message, std::chrono::steady_clock::duration patience);
  // Whether the running child keeps within its memory and, at `deadline`,
  // its time; if not it is ended and the crash message says why.
  bool within_bounds(std::chrono::steady_clock::time_point deadline,
                     std::chrono::steady_clock::duration patience);
  // Ends the child and says why in the crash message.
  void bury(const std::string& cause);
  std::string position() const;
};

}  // namespace mirald
