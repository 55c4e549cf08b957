// The runner's times set beside anchors that do the least the same job
// takes, each pair of runs taken one after the other and the pairs
// interleaved, so that the ratios hold on a shared, noisy machine: a key
// through tmux and through a bare pseudo-terminal against a program that
// only repaints a full screen per key; the first full screen against `cat`
// of the same screen and against DOSBox's first screen; `mirald shot`
// against `cat` of the copy.
#pragma once

#include "bench/figure_table.h"

namespace mirald::bench {

// `pairs` pairs for each figure; DOSBox, the slowest, takes a fifth of them.
Section paired_figures(int pairs);
// The two key figures alone, with 8 × `pairs` pairs each.
Section key_figures(int pairs);
// The figures of starting alone (first screen, shot, --version), with 4 ×
// `pairs` pairs each.
Section start_figures(int pairs);

}  // namespace mirald::bench
