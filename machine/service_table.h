// One table per interrupt: each row a function the PC knows by number and
// name, its handler, its contract for strict mode and what input it reads.
// Routing, strict mode, the idle rules, the names in messages and the
// record of missing functions all read these tables; adding a function is
// adding its row and its handler.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "machine/idle_rules.h"
#include "machine/service_call.h"
#include "machine/service_contracts.h"

namespace mirald {

struct Services;

struct ServiceRow {
  std::uint16_t function = 0;
  std::string_view name;  // what the function does, as its documentation names it
  // Takes the call's arguments from the registers to a typed service and
  // puts its result or error back; nullptr when the PC does not provide
  // the function, which then answers as its table's `unprovided` says.
  Answer (*serve)(Services&, Regs&) = nullptr;
  // Nothing for a function that no copy uses: a program that calls it in
  // strict mode has passed a function number that it did not mean to.
  std::optional<Contract> contract = std::nullopt;
  Input input = Input::none;  // of a provided function
};

struct ServiceTable {
  std::uint8_t interrupt = 0;
  enum class Select { ah, ax, none } select = Select::ah;  // where the function number is
  std::span<const ServiceRow> rows;
  // What a function the PC does not provide (of no row, or of a row with
  // no handler) reads, and the registers it hands back (nullptr: as they
  // were).
  Input unprovided_input = Input::none;
  void (*unprovided)(Regs&) = nullptr;
  // Whether anything answers behind the vector (the mouse driver is
  // optional); when not, every call changes nothing and is not missed.
  bool (*present)(const Services&) = nullptr;

  std::uint16_t function_of(const Regs& call) const;
  const ServiceRow* row(std::uint16_t function) const;
  // What a call that `row` (which may be nothing) answers reads.
  Input input(const ServiceRow* row) const;
};

// The table of an interrupt, or nothing when no service answers it.
const ServiceTable* service_table(std::uint8_t interrupt);

// One call through its table: `table` and `row` as found for it (either
// may be nothing).
Answer serve(Services& services, const ServiceTable* table, const ServiceRow* row, Regs& regs);

// The same, finding the table and the row first.
Answer serve(Services& services, std::uint8_t interrupt, Regs& regs);

// The tables, each defined beside its service.
extern const ServiceTable bios_video_table;     // INT 10h, machine/int10_video.cpp
extern const ServiceTable bios_keyboard_table;  // INT 16h, machine/int16_keyboard.cpp
extern const ServiceTable bios_printer_table;   // INT 17h, machine/int17_printer.cpp
extern const ServiceTable dos_end_table;        // INT 20h, machine/dos/int21.cpp
extern const ServiceTable dos_table;            // INT 21h, machine/dos/int21.cpp
extern const ServiceTable mouse_table;          // INT 33h, machine/int33_mouse.cpp

}  // namespace mirald
