/*
 * Runs two timed functions in turn into two lists, then reduces these to ratios and a line of
 * text. Index i is the same pair in both lists, whichever side ran first, and the division relies
 * on that.
 */
#include "bench/pairs.h"

#include <algorithm>

#include "bench/statistics.h"

namespace mirald::bench {

std::vector<double> Pairs::ratios() const {
  std::vector<double> r;
  for (std::size_t i = 0; i < subject.size() && i < anchor.size(); ++i)
    r.push_back(subject[i] / anchor[i]);
  return r;
}

Pairs interleave(int count, const std::function<double()>& subject,
                 const std::function<double()>& anchor) {
  Pairs p;
  for (int i = 0; i < count; ++i) {
    // Three pairs run as subject, anchor, anchor, subject, subject, anchor, so neither side always
    // gets the later place.
    if (i % 2) {
      p.anchor.push_back(anchor());
      p.subject.push_back(subject());
    } else {
      p.subject.push_back(subject());
      p.anchor.push_back(anchor());
    }
  }
  return p;
}

std::string pairs_text(const std::string& subject, const std::string& anchor, const Pairs& p) {
  // Must not be empty: the minimum and maximum of no values are undefined.
  const std::vector<double> r = p.ratios();
  return subject + " " + duration(median(p.subject)) + ", " + anchor + " " +
         duration(median(p.anchor)) + "; ratio " + fixed(median(r), 2) + " (min " +
         fixed(std::ranges::min(r), 2) + ", max " + fixed(std::ranges::max(r), 2) + ", " +
         std::to_string(r.size()) + " pairs)";
}

}  // namespace mirald::bench
