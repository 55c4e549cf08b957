// When a program that polls for input counts as waiting for it. A copy
// never waits inside a call while the user is idle: it asks whether a key
// waits and goes on repainting. The PC stops such a program at its next
// look at the keyboard or mouse, so that a run returns and input given
// then is what that look sees.
#pragma once

#include <cstdint>

#include "machine/mouse.h"
#include "machine/printer.h"
#include "machine/service_call.h"

namespace mirald {

// What a service function reads, as its table row says.
enum class Input {
  none,        // neither the keyboard nor the mouse
  reads,       // a look at the keyboard or the mouse
  key_status,  // DOS's question whether a key waits: "none" is going idle
  key_peek,    // the BIOS's look at the next key, which a printing program
               // makes between attempts to send a refused byte
  buttons,     // the mouse buttons, which a program may act on while held
};

class IdleRules {
 public:
  // Before a call: true when it is to wait, and be made again once the
  // user has given input.
  bool waits_before(Input input);

  // After a call has answered: true when the program waits from here.
  // `blocks` is how far the current run has gone.
  bool waits_after(Input input, const Regs& answer, const Printer& printer, const Mouse& mouse,
                   std::uint64_t blocks);

  // After a call has answered: true at the first status query that finds no
  // key since the start or since the program last waited. A copy repaints
  // after each command and then asks for the next key: its screen is done.
  bool finds_idle(Input input, const Regs& answer);

 private:
  bool idle_after_status_ = false;  // a status query found no key
  bool input_taken_ = true;         // since the last idle status query
};

}  // namespace mirald
