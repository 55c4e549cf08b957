// Instructions that the program executes for its continuous work and its
// commands, counted exactly: in the emulated PC from one wait for input to
// the next, and for single routines called alone on the state that the
// copy's start-up left.
#pragma once

#include "bench/figure_table.h"

namespace mirald::bench {

Section instruction_figures();

}  // namespace mirald::bench
