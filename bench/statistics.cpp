/*
 * Reduces timing samples to one number and formats numbers for the table. The samples are taken by
 * value, so sorting leaves the caller's order alone.
 */
#include "bench/statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace mirald::bench {

double median(std::vector<double> samples) {
  if (samples.empty()) throw std::invalid_argument("a median of no samples");
  std::ranges::sort(samples);
  const std::size_t mid = samples.size() / 2;
  return samples.size() % 2 ? samples[mid] : (samples[mid - 1] + samples[mid]) / 2;
}

double percentile(std::vector<double> samples, double fraction) {
  if (samples.empty()) throw std::invalid_argument("a percentile of no samples");
  std::ranges::sort(samples);
  // Ranks count from 1: a fraction of 0.5 of 5 samples gives ceil(2.5) = 3, the element at index
  // 2. The clamp turns the rank 0 of a zero fraction into 1.
  const auto rank =
      static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(samples.size())));
  return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

std::string fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string duration(double seconds) {
  // 0.05 s prints as "50.00 ms", 0.5 s as "500.0 ms".
  if (seconds < 1e-3) return fixed(seconds * 1e6, 1) + " µs";
  if (seconds < 1) return fixed(seconds * 1e3, seconds < 0.1 ? 2 : 1) + " ms";
  return fixed(seconds, 2) + " s";
}

}  // namespace mirald::bench
