#pragma once
// Average-distance chain clustering: the closest pair starts one cluster, then each step adds the
// population with the smallest unweighted mean distance to all members.
#include "base/table.h"
#include "base/tolerance.h"
#include "stats/distance_tables.h"

namespace kiwora {

// The distances the chain is given are means over the loci of frequency terms (Gregorius), or sums over
// the multilocus types: each term off by kFrequencyTermUlps of 1, and a distance of two close populations
// is a small sum of differences of such terms, so the rounding is in ulps of 1, not of the distance: for
// up to 3840 loci (or types), and an ulp more per member of a mean of such distances.
inline constexpr Rounding kChainDistanceRounding = ofSums(3840, kFrequencyTermUlps, 1);
constexpr Rounding chainMeanRounding(int members) { return ofSums(members, kChainDistanceRounding.ulps, 1); }

// Dist holds the distances (0..1; NaN: undefined, never the smallest) of every ordered pair of selected
// populations. Ties go to the pair or candidate found first (smallest numbers). Sizes the result afresh;
// with fewer than two selected populations it does not run and returns false (NClusterSteps 0, no
// population joined).
bool Cluster_Average_Chain(int nPop, const Vec1<int>& popSel, const Table2<double>& Dist, ClusterSteps& out);

}  // namespace kiwora
