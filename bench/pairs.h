// Timings taken in pairs, a figure's run and its anchor's one right after
// the other and the one that goes first changing from pair to pair, so that
// their ratio holds on a shared machine whose speed drifts; the ratio is
// taken pair by pair.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace mirald::bench {

struct Pairs {
  std::vector<double> subject, anchor;  // seconds
  std::vector<double> ratios() const;   // subject / anchor, pair by pair
};

Pairs interleave(int count, const std::function<double()>& subject,
                 const std::function<double()>& anchor);

// "NAME 1.20 ms, ANCHOR 0.80 ms; ratio 1.50 (min 1.10, max 2.40, 40 pairs)"
std::string pairs_text(const std::string& subject, const std::string& anchor, const Pairs& p);

}  // namespace mirald::bench
