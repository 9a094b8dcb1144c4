#pragma once
// Fixation Fst = (Ht - Hs) / Ht per selected locus, and Hedrick's (2005) standardised Fst / Fst_max.
#include <algorithm>
#include <cmath>
#include <vector>

#include "model/allele_freq_table.h"
#include "base/cell.h"
#include "base/tolerance.h"
#include "base/table.h"
#include "stats/differentiation_stats.h"
#include "stats/genotype_view.h"
#include "stats/present_codes.h"

namespace kiwora {

// Fst of one locus and Hedrick's maximum for it, with what each printed value may be off by: Fst and the
// standardised Fst are formed by cancellation of terms of size 1, so their rounding is of those terms
// carried through the quotients, not of the values.
struct LocusFixation {
  double fst = 0, fstMax = 0;
  double populations = 0;  // pooled
  Rounding fstRounding, fstNRounding;
};

// Fst_max = (k - 1)(1 - Hs) / (k - 1 + Hs) is 0 in exact arithmetic only with Hs = 1, which no sample
// has; the rule keeps rounding from deciding it. Hs is a mean over the k populations of values off by the
// frequency terms, its sum adding up to (k - 1) / 2 ulps of 1, which the pooled terms cover for any k.
inline Rounding fstMaxRounding(double populations) { return ofSums(1, pooledFrequencyTermUlps(populations), 1); }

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
  // squares of means over the k populations, Hs is a mean over them: each off by the pooled terms.
  const Rounding pooled = ofSums(1, pooledFrequencyTermUlps(k), 1);
  LocusFixation x;
  x.populations = k;
  x.fstMax = (k - 1) * (1 - hs) / (k - 1 + hs);
  if (vanishes(ht, pooled)) return x;  // Fst 0 exactly, and so its standardised value
  x.fst = (ht - hs) / ht;
  // Ht - Hs is off by Ht's and Hs's roundings and an ulp of 1 for the subtraction; the quotient divides
  // that by Ht and adds Ht's error times |Fst| / Ht.
  const double differenceUlps = 2 * pooled.ulps + 2;
  x.fstRounding = {differenceUlps, (1 + std::fabs(x.fst)) / ht};
  // Fst / Fst_max: Fst's error over Fst_max, and |Fst / Fst_max| times Fst_max's relative error, which is
  // Hs's over 1 - Hs and a few ulps for the products and quotients. (Where Fst_max is 0 by the tie rule no
  // standardised value is kept; the test only keeps the quotients finite.)
  if (x.fstMax > 0 && hs < 1) {
    const double fstN = x.fst / x.fstMax;
    x.fstNRounding = {differenceUlps + 8, x.fstRounding.size / x.fstMax + std::fabs(fstN) / (1 - hs)};
  }
  return x;
}

// The means of Fst and of the standardised Fst over the loci compared. A locus with Fst_max = 0 has no
// standardised value, and then neither has the mean. A mean is off by the mean of what its terms are off
// by and its sum's own rounding (`meanRounding`; Fst may be negative: a sum of terms of both signs).
struct FixationTotals {
  double sum = 0, sumN = 0;
  int loci = 0;
  bool allStandardised = true;
  MeanWidths widths, widthsN;

  void add(const LocusFixation& x, Cell& fst, Cell& fstN) {
    ++loci;
    fst = x.fst;
    sum += x.fst;
    widths.add(x.fst, x.fstRounding);
    if (!vanishes(x.fstMax, fstMaxRounding(x.populations))) {
      const double n = x.fst / x.fstMax;
      fstN = n;
      sumN += n;
      widthsN.add(n, x.fstNRounding);
    } else {
      allStandardised = false;
    }
  }
  void finish(Cell& total, Cell& totalN) const {
    if (loci == 0) return;
    total = sum / loci;
    if (allStandardised) totalN = sumN / loci;
  }
  Rounding totalRounding() const { return widths.over(loci); }
  Rounding totalNRounding() const { return widthsN.over(loci); }
};

// Hs is the mean of He (pop, locus) over the selected populations; Ht comes from the unweighted mean
// frequencies of the codes 1..maxAllele. Fst_max = (k - 1)(1 - Hs) / (k - 1 + Hs) for k populations.
// Sizes FstLoc and FstNLoc (locus) itself. A locus where fewer than two selected populations have data
// compares nothing: both its values stay undefined and it is left out of the totals. A locus with
// Fst_max = 0 leaves its standardised value undefined, and so the standardised total. Returns false, with
// everything left undefined, unless at least two populations and one locus are selected. `roundings`, when
// given, receives what each value may be off by, for its printed digit.
bool Calc_Fst(const GenotypeView& v, const AlleleFreqTable& AlleleFreq, const Table2<Cell>& He, Vec1<Cell>& FstLoc,
              Cell& FstTotal, Vec1<Cell>& FstNLoc, Cell& FstNTotal,
              const PresentCodeLists* presentCodes = nullptr, FixationRoundings* roundings = nullptr);

}  // namespace kiwora
