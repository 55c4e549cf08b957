// INT 16h, the BIOS keyboard services: each row takes the registers of one
// function to the keyboard buffer (machine/keyboard.h) and puts its answer
// back. Every function looks at the keyboard.
#include "machine/service_table.h"
#include "machine/services.h"

namespace mirald {
namespace {

using namespace undefined_bits;

// ZF set: no key waits, and AX is not handed back.
constexpr Contract key_status{leaving_eax(above_ax, zero), Contract::Flag::zero,
                              leaving_eax(all, zero)};

// AH: the scan code, AL: the character.
std::uint16_t as_ax(Key key) { return static_cast<std::uint16_t>((key.scan << 8) | key.ch); }

Answer read_key(Services& s, Regs& regs) {
  if (s.keyboard.empty()) return Answer::wait;
  regs.ax = as_ax(s.keyboard.pop());
  return Answer::done;
}

// The key stays in the buffer.
Answer look_at_key(Services& s, Regs& regs) {
  regs.zero = s.keyboard.empty();
  if (!regs.zero) regs.ax = as_ax(s.keyboard.peek());
  return Answer::done;
}

Answer shift_flags(Services& s, Regs& regs) {
  set_low(regs.ax, s.keyboard.shift_flags());
  return Answer::done;
}

constexpr ServiceRow keyboard_rows[] = {
    {0x00, "read a key", read_key, Contract{leaving_eax(above_ax)}, Input::reads},
    {0x01, "look at the next key", look_at_key, key_status, Input::key_peek},
    {0x02, "shift flags", shift_flags, Contract{leaving_eax(above_al)}, Input::reads},
    {0x03, "set the typematic rate"},
    {0x05, "put a key in the buffer"},
    {0x10, "read a key of the enhanced keyboard", read_key, std::nullopt, Input::reads},
    {0x11, "look at the next key of the enhanced keyboard", look_at_key, std::nullopt,
     Input::key_peek},
    {0x12, "shift flags of the enhanced keyboard"},
};

}  // namespace

extern const ServiceTable bios_keyboard_table{0x16, ServiceTable::Select::ah, keyboard_rows,
                                              Input::reads};

}  // namespace mirald
