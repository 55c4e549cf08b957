// Medians and spreads of repeated timings, and the number formats that the
// table uses.
#pragma once

#include <string>
#include <vector>

namespace mirald::bench {

// The middle sample, or the mean of the two middle ones. Throws
// std::invalid_argument on no samples.
double median(std::vector<double> samples);
// The sample below which `fraction` of them lie (nearest rank).
double percentile(std::vector<double> samples, double fraction);

// `value` with `decimals` digits after the point.
std::string fixed(double value, int decimals);
// "1.23 ms" from seconds, choosing µs, ms or s.
std::string duration(double seconds);

}  // namespace mirald::bench
