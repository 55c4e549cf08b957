// The runner beside DOSBox on the same copy: start-up, CPU while idle, peak
// memory, and the runner's time from a key to the changed screen.
#pragma once

#include "bench/figure_table.h"

namespace mirald::bench {

// `runs` runs for each start-up timing, `idle_runs` idle periods of 10 s.
Section runner_figures(int runs, int idle_runs);

}  // namespace mirald::bench
