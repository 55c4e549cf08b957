#include "machine/idle_rules.h"

namespace mirald {
namespace {

// Blocks a program may run on held mouse buttons before it counts as idle.
constexpr std::uint64_t held_buttons_settle = 20000;

}  // namespace

bool IdleRules::waits_before(Input input) {
  if (!idle_after_status_ || input == Input::none) return false;
  idle_after_status_ = false;
  input_taken_ = true;
  return true;
}

bool IdleRules::finds_idle(Input input, const Regs& answer) {
  if (!input_taken_ || input != Input::key_status || low(answer.ax) != 0) return false;
  input_taken_ = false;
  return true;
}

bool IdleRules::waits_after(Input input, const Regs& answer, const Printer& printer,
                            const Mouse& mouse, std::uint64_t blocks) {
  switch (input) {
    case Input::key_status:
      // Idle: the program waits at its next look at the keyboard or mouse,
      // after what it does on finding nothing (such as recentring the
      // pointer).
      if (low(answer.ax) == 0) idle_after_status_ = true;
      return false;
    case Input::key_peek:
      // A program retrying a refused byte polls here between attempts.
      return answer.zero && printer.refusing();
    case Input::buttons:
      // While buttons are held a program may act on them on every poll and
      // never ask for a key. Once it has gone on so for a while, its next
      // look at the buttons waits for the user's next move.
      return mouse.installed() && mouse.buttons() != 0 && blocks >= held_buttons_settle;
    default:
      return false;
  }
}

}  // namespace mirald
