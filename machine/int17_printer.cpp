// INT 17h, the BIOS printer services: each row takes the registers of one
// function to the printer (machine/printer.h) and puts its status in AH.
#include "machine/service_table.h"
#include "machine/services.h"

namespace mirald {
namespace {

using namespace undefined_bits;

constexpr Contract status_in_ah{leaving_eax(all_but_ah)};

// AL: the character, DX: the port.
Answer print_character(Services& s, Regs& regs) {
  set_high(regs.ax, s.printer.print(regs.dx, low(regs.ax)));
  return Answer::done;
}

// Initialising changes nothing that the PC keeps.
Answer read_status(Services& s, Regs& regs) {
  set_high(regs.ax, s.printer.port_status(regs.dx));
  return Answer::done;
}

constexpr ServiceRow printer_rows[] = {
    {0x00, "print a character", print_character, status_in_ah},
    {0x01, "initialise the port", read_status, status_in_ah},
    {0x02, "read the status", read_status, status_in_ah},
};

}  // namespace

extern const ServiceTable bios_printer_table{0x17, ServiceTable::Select::ah, printer_rows};

}  // namespace mirald
