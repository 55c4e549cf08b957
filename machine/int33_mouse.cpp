// INT 33h, the mouse driver: each row takes the registers of one function
// (in AX) to the mouse (machine/mouse.h) and puts its answer back. Every
// function but setting the position looks at the mouse. Without a driver
// the vector leads nowhere: a call changes nothing.
#include "machine/service_table.h"
#include "machine/services.h"

namespace mirald {
namespace {

using namespace undefined_bits;

// AX = FFFFh: a driver is there; BX: its buttons.
Answer reset_driver(Services& s, Regs& regs) {
  s.mouse.reset();
  regs.ax = 0xFFFF;
  regs.bx = Mouse::button_count;
  return Answer::done;
}

// The pointer is never drawn.
Answer pointer_unchanged(Services&, Regs&) { return Answer::done; }

// BX: the buttons held, CX, DX: the position.
Answer buttons_and_position(Services& s, Regs& regs) {
  regs.bx = static_cast<std::uint16_t>(s.mouse.buttons());
  regs.cx = static_cast<std::uint16_t>(s.mouse.x());
  regs.dx = static_cast<std::uint16_t>(s.mouse.y());
  return Answer::done;
}

Answer set_position(Services& s, Regs& regs) {
  s.mouse.set_position(static_cast<std::int16_t>(regs.cx), static_cast<std::int16_t>(regs.dx));
  return Answer::done;
}

// BX: the button asked about; AX: the buttons held, BX: the count, CX, DX:
// the position.
Answer report(Services& s, Regs& regs, Mouse::ButtonReport (Mouse::*take)(std::uint16_t)) {
  const Mouse::ButtonReport r = (s.mouse.*take)(regs.bx);
  regs.ax = static_cast<std::uint16_t>(s.mouse.buttons());
  regs.bx = static_cast<std::uint16_t>(r.count);
  regs.cx = static_cast<std::uint16_t>(r.x);
  regs.dx = static_cast<std::uint16_t>(r.y);
  return Answer::done;
}

Answer presses(Services& s, Regs& regs) { return report(s, regs, &Mouse::take_presses); }

Answer releases(Services& s, Regs& regs) { return report(s, regs, &Mouse::take_releases); }

constexpr ServiceRow mouse_rows[] = {
    {0x00, "reset the driver", reset_driver, Contract{leaving_eax(above_ax)}, Input::reads},
    {0x01, "show the pointer", pointer_unchanged, std::nullopt, Input::reads},
    {0x02, "hide the pointer", pointer_unchanged, std::nullopt, Input::reads},
    {0x03, "buttons and position", buttons_and_position, Contract{leaving_eax(all)},
     Input::buttons},
    {0x04, "set the pointer position", set_position, Contract{leaving_eax(all)}},
    {0x05, "presses of a button", presses, std::nullopt, Input::reads},
    {0x06, "releases of a button", releases, Contract{leaving_eax(above_ax)}, Input::reads},
    {0x07, "set the horizontal range"},
    {0x08, "set the vertical range"},
    {0x09, "set the graphics pointer shape"},
    {0x0A, "set the text pointer"},
    {0x0B, "read the motion counters"},
    {0x0C, "set an event handler"},
    {0x0D, "light pen emulation on"},
    {0x0E, "light pen emulation off"},
    {0x0F, "set the motion to pixel ratio"},
    {0x10, "hide the pointer in a region"},
    {0x13, "set the double speed threshold"},
    {0x14, "exchange event handlers"},
    {0x15, "size of the driver's state"},
    {0x16, "save the driver's state"},
    {0x17, "restore the driver's state"},
    {0x18, "set an alternate event handler"},
    {0x19, "get the alternate event handler"},
    {0x1A, "set the sensitivity"},
    {0x1B, "get the sensitivity"},
    {0x1C, "set the interrupt rate"},
    {0x1D, "set the display page"},
    {0x1E, "get the display page"},
    {0x1F, "disable the driver"},
    {0x20, "enable the driver"},
    {0x21, "reset the software", reset_driver, Contract{leaving_eax(above_ax)}, Input::reads},
    {0x22, "set the language of messages"},
    {0x23, "get the language of messages"},
    {0x24, "driver version and type"},
};

}  // namespace

extern const ServiceTable mouse_table{
    0x33,       ServiceTable::Select::ax,
    mouse_rows, Input::reads,
    nullptr,    [](const Services& s) { return s.mouse.installed(); }};

}  // namespace mirald
