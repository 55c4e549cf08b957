// The size of the program's code region beside the one that the original
// image gives, with the routines that weigh most.
#pragma once

#include "bench/figure_table.h"

namespace mirald::bench {

Section code_size_figures();

}  // namespace mirald::bench
