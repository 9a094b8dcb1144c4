#pragma once
// Fixation Fst = (Ht - Hs) / Ht per selected locus, and Hedrick's (2005) standardised Fst / Fst_max.
#include <algorithm>
#include <cmath>
#include <vector>

#include "model/allele_freq_table.h"
#include "base/cell.h"
#include "base/tolerance.h"
#include "base/table.h"
#include "stats/genotype_view.h"
#include "stats/present_codes.h"

namespace kiwora {

// Fst of one locus and Hedrick's maximum for it, with the sizes that scale their rounding.
struct LocusFixation {
  double fst = 0, fstMax = 0;
  double populations = 0;  // pooled
  // Ht - Hs and 1 - Hs are off by the pooled frequency terms in ulps of 1, so Fst by that over Ht, and
  // the standardised Fst by Fst's rounding and by the relative rounding of Fst_max (at most that of
  // 1 - Hs, which is no smaller than Fst_max), both over Fst_max. 1 where the value is exact (an Fst of 0
  // for Ht = 0) or undefined.
  double fstSize = 1, fstNSize = 1;
};

// Fst_max = (k - 1)(1 - Hs) / (k - 1 + Hs) is 0 in exact arithmetic only with Hs = 1, which no sample
// has; the rule keeps rounding from deciding it. Hs is a mean over the k populations of values off by the
// frequency terms, its sum adding up to (k - 1) / 2 ulps of 1, which the pooled terms cover for any k.
inline Rounding fstMaxRounding(double populations) { return ofSums(1, pooledFrequencyTermUlps(populations), 1); }

// The rounding of two values of Fst, or of the standardised Fst, each a mean over `loci` loci, compared:
// Ht and Hs are each off by the pooled frequency terms, and `size` is the larger of the two values' sizes
// (LocusFixation; the largest over the loci for a mean).
inline Rounding fixationRounding(double populations, double loci, double size) {
  return ofSums(loci, 2 * pooledFrequencyTermUlps(populations), size);
}

// The locus's Fst over the populations `pops` (two or more, each with gene copies there): Ht from their
// unweighted mean frequencies freq(p, c) of the codes `codes`, Hs the mean of he(p). The analysis and
// the test among all populations both take Fst from here.
template <class Codes, class Freq, class He>
LocusFixation fixationAtLocus(const Codes& codes, const std::vector<int>& pops, Freq&& freq, He&& he) {
  const double k = static_cast<double>(pops.size());
  double sumSq = 0;
  for (const auto c : codes) {
    double mean = 0;
    for (int p : pops) mean += freq(p, c);
    mean /= k;
    sumSq += mean * mean;
  }
  const double ht = 1 - sumSq;
  double hs = 0;
  for (int p : pops) hs += he(p);
  hs /= k;
  // Ht and 1 - Hs are differences of values of size 1: a locus fixed everywhere has neither. Ht sums the
  // squares of means over the k populations.
  LocusFixation x;
  x.populations = k;
  x.fstMax = (k - 1) * (1 - hs) / (k - 1 + hs);
  if (!vanishes(ht, ofSums(1, pooledFrequencyTermUlps(k), 1))) {
    x.fst = (ht - hs) / ht;
    x.fstSize = 1 / ht;
  }
  if (!vanishes(x.fstMax, fstMaxRounding(k))) x.fstNSize = (x.fstSize + std::fabs(x.fst / x.fstMax)) / x.fstMax;
  return x;
}

// The means of Fst and of the standardised Fst over the loci compared. A locus with Fst_max = 0 has no
// standardised value, and then neither has the mean. The sizes of the means are the largest of their loci.
struct FixationTotals {
  double sum = 0, sumN = 0;
  int loci = 0;
  bool allStandardised = true;
  double fstSize = 1, fstNSize = 1;

  void add(const LocusFixation& x, Cell& fst, Cell& fstN) {
    ++loci;
    fst = x.fst;
    sum += x.fst;
    fstSize = std::max(fstSize, x.fstSize);
    if (!vanishes(x.fstMax, fstMaxRounding(x.populations))) {
      fstN = x.fst / x.fstMax;
      sumN += x.fst / x.fstMax;
      fstNSize = std::max(fstNSize, x.fstNSize);
    } else {
      allStandardised = false;
    }
  }
  void finish(Cell& total, Cell& totalN) const {
    if (loci == 0) return;
    total = sum / loci;
    if (allStandardised) totalN = sumN / loci;
  }
};

// The sizes that scale the rounding of Calc_Fst's values (LocusFixation, FixationTotals); 1 where a value
// is undefined.
struct FixationSizes {
  Vec1<double> fstLoc, fstNLoc;
  double fstTotal = 1, fstNTotal = 1;
};

// Hs is the mean of He (pop, locus) over the selected populations; Ht comes from the unweighted mean
// frequencies of the codes 1..maxAllele. Fst_max = (k - 1)(1 - Hs) / (k - 1 + Hs) for k populations.
// Sizes FstLoc and FstNLoc (locus) itself. A locus where fewer than two selected populations have data
// compares nothing: both its values stay undefined and it is left out of the totals. A locus with
// Fst_max = 0 leaves its standardised value undefined, and so the standardised total. Returns false, with
// everything left undefined, unless at least two populations and one locus are selected.
bool Calc_Fst(const GenotypeView& v, const AlleleFreqTable& AlleleFreq, const Table2<Cell>& He, Vec1<Cell>& FstLoc,
              Cell& FstTotal, Vec1<Cell>& FstNLoc, Cell& FstNTotal,
              const PresentCodeLists* presentCodes = nullptr, FixationSizes* sizes = nullptr);

}  // namespace kiwora
