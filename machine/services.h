// The PC's services behind their interrupts: the BIOS's video, keyboard and
// printer, the mouse driver and DOS, over the PC's memory. The handlers of
// the interrupt tables act on them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "machine/dos/dos.h"
#include "machine/keyboard.h"
#include "machine/mouse.h"
#include "machine/printer.h"
#include "machine/video.h"

namespace mirald {

// How the PC that the services belong to is set up (PcOptions extends it).
struct ServicesOptions {
  bool mono = false;                // video mode 7, screen at 0xB000
  std::uint8_t screen_attr = 0x07;  // attribute of the blank screen at start
  bool mouse = true;                // a mouse driver answers INT 33h
  char drive = 'C';                 // the current drive, 'A' to 'Z'
  std::filesystem::path dir = ".";  // its current directory
  bool read_only = false;           // the directory as a write-protected disk
};

struct Services {
  // `memory` is the PC's memory: the first megabyte and the 64 KB above it,
  // so that every segment lies whole in it.
  Services(std::uint8_t* memory, const ServicesOptions& options);

  std::uint8_t* memory;
  Video video;
  Keyboard keyboard;
  Mouse mouse;
  Printer printer;
  Dos dos;
  // Set by a service that wrote into memory where code may lie: code
  // already translated from there would be stale.
  bool code_written = false;

  // The 64 KB of a segment, whose offsets wrap as the CPU's do.
  std::span<std::uint8_t> segment(std::uint16_t seg) const;
  // `bytes` into a segment from `offset` on, and `count` bytes out of it,
  // the offsets wrapping. A write sets code_written.
  void write(std::uint16_t seg, std::uint16_t offset, std::span<const std::uint8_t> bytes);
  std::vector<std::uint8_t> read(std::uint16_t seg, std::uint16_t offset, std::size_t count) const;
};

}  // namespace mirald
