// How the costs grow from a text of 100 lines to the largest text that the
// copy maker accepts, one that fills the segment.
#pragma once

#include "bench/figure_table.h"

namespace mirald::bench {

Section scale_figures(int runs);

}  // namespace mirald::bench
