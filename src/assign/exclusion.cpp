#include "assign/exclusion.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "base/tolerance.h"

namespace kiwora {

// A probability is a share of counts (one quotient), or one minus such a share.
bool belowExclusionThreshold(double probability) {
  return clearlyBelow(probability, kExclusionThreshold, Rounding{4, 1});
}

Cell exclusionByDelta(std::span<const double> simDelta, std::span<const double> simWidth, double delta, double width) {
  if (simDelta.empty()) return std::nullopt;
  const auto n = static_cast<double>(simDelta.size());
  // A simulated delta equal to the group's within the rule counts with those below it. Each delta has a
  // width of its own: those above the group's by more than the widest of them and the group's are not
  // equal to it, the few between are asked one by one.
  const double widest = *std::max_element(simWidth.begin(), simWidth.end()) + width;
  const auto below = std::upper_bound(simDelta.begin(), simDelta.end(), delta);
  const auto beyond = std::upper_bound(below, simDelta.end(), delta + widest);
  auto atOrBelow = static_cast<std::size_t>(below - simDelta.begin());
  for (auto x = below; x != beyond; ++x) {
    const auto j = static_cast<std::size_t>(x - simDelta.begin());
    atOrBelow += atMost(*x, delta, absoluteRounding(simWidth[j] + width));
  }
  // (n - k) / n: one quotient of whole numbers, which prints as exact arithmetic rounds it, where 1 - k / n
  // would carry the rounding of 1 into a value that may be far smaller.
  return static_cast<double>(simDelta.size() - std::max<std::size_t>(atOrBelow, 1)) / n;
}

void Excl_Prob_Delta(Vec1<double>& SimDelta, Vec1<double>& SimDeltaWidth, const Vec1<Cell>& GrDelta,
                     const Vec1<double>& GrDeltaWidth, Vec1<Cell>& DeltaProb) {
  SimDeltaWidth.resize(SimDelta.size(), 0.0);
  {
    std::vector<std::pair<double, double>> sims;
    sims.reserve(SimDelta.size());
    for (std::size_t s = 1; s < SimDelta.size(); ++s) sims.emplace_back(SimDelta[s], SimDeltaWidth[s]);
    std::sort(sims.begin(), sims.end());
    for (std::size_t s = 0; s < sims.size(); ++s) std::tie(SimDelta[s + 1], SimDeltaWidth[s + 1]) = sims[s];
  }
  const std::span<const double> sorted(SimDelta), widths(SimDeltaWidth);
  DeltaProb.assign(GrDelta.size(), std::nullopt);
  for (std::size_t g = 1; g < GrDelta.size(); ++g)
    if (GrDelta[g])
      DeltaProb[g] = exclusionByDelta(sorted.subspan(sorted.empty() ? 0 : 1), widths.subspan(widths.empty() ? 0 : 1),
                                      *GrDelta[g], g < GrDeltaWidth.size() ? GrDeltaWidth[g] : 0);
}

}  // namespace kiwora
