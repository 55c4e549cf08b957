// The messages between a PcChild and the child process that runs its CPU
// engine. Each message is one datagram: its kind in the first byte, then
// its fields; the state of the PC's devices follows in sections, one per
// device, each tagged and sized, so that a message may leave out a device
// without moving the others. Every decode checks each size and range and
// throws WireError on anything else: the parent reads what a copy may have
// taken over.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/mouse.h"
#include "machine/printer.h"
#include "machine/video.h"
#include "machine/wire.h"

namespace mirald::child {

enum class Kind : std::uint8_t {
  ready = 1,  // child: its PC is built and confined
  refused,    // child: its PC cannot be built, and why
  run,        // parent: run the program on this input
  printed,    // child: bytes the printer took, as they come
  done,       // child: how the run ended, and the state it left
};

// Why the child could not build its PC.
enum class Refusal : std::uint8_t {
  bad_image = 1,  // the image does not fit (std::invalid_argument)
  failure,        // anything else (std::runtime_error)
};

// The largest message either side sends or takes: a Done with the
// keyboard buffer at its bound and the rest.
inline constexpr std::size_t max_message = 16384;
// The longest reason, crash message or list of confinement layers.
inline constexpr std::size_t max_text = 2048;

// The devices whose state a message carries, or into which it loads; a
// null device has no section.
struct Devices {
  Keyboard* keyboard = nullptr;
  Mouse* mouse = nullptr;
  Printer* printer = nullptr;
  Video* video = nullptr;
  std::vector<ServiceFunction>* missing = nullptr;
  DiskNotes* disk = nullptr;  // what the DOS files refused and kept aside
};

struct Ready {
  std::string confinement;  // the layers in force, as confine_child says
  std::string missing;      // the layers left out and why, as confine_child says
};

struct Refused {
  Refusal why = Refusal::failure;
  std::string reason;
};

// With the keyboard, mouse and printer.
struct Run {
  std::uint64_t max_blocks = 0;
  std::chrono::nanoseconds max_time{0};  // zero for none
};

struct Printed {
  std::string bytes;
};

// With every device, the missing functions and the disk notes.
struct Done {
  Stop stop = Stop::crashed;
  bool ended = false;
  std::string crash_message;
};

using Message = std::vector<std::uint8_t>;

// The kind of a message, which says which decode to call.
Kind kind_of(std::span<const std::uint8_t> message);

Message encode(const Ready& ready);
Ready decode_ready(std::span<const std::uint8_t> message);

Message encode(const Refused& refused);
Refused decode_refused(std::span<const std::uint8_t> message);

Message encode(const Run& run, const Devices& devices);
Run decode_run(std::span<const std::uint8_t> message, const Devices& devices);

Message encode(const Printed& printed);
Printed decode_printed(std::span<const std::uint8_t> message);

Message encode(const Done& done, const Devices& devices);
Done decode_done(std::span<const std::uint8_t> message, const Devices& devices);

}  // namespace mirald::child
