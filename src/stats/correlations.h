#pragma once
// Pearson correlations of distances: per locus, over the unordered pairs of selected populations, of the
// Gregorius distance at the locus with the geographic distance; and the one rule every printed
// correlation follows.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "base/cell.h"
#include "base/table.h"
#include "base/tolerance.h"
#include "stats/genotype_view.h"

namespace kiwora {

// The mean of the series x(i), i = 0..n-1.
template <class X>
double seriesMean(std::size_t n, X x) {
  double m = 0;
  for (std::size_t i = 0; i < n; ++i) m += x(i);
  return n > 0 ? m / static_cast<double>(n) : 0;
}

// What each value of a series may be off by, as a Rounding: units in the last place of the size of the
// terms it was formed from. Distances formed from allele frequencies carry the frequency terms in ulps of 1;
// values whose own size bounds their rounding (geographic distances) as many ulps of themselves (size 0).
inline constexpr Rounding kFrequencyDistanceTerms{kFrequencyTermUlps, 1};
inline constexpr Rounding kOwnSizeTerms{kFrequencyTermUlps, 0};

// The same for a Gregorius distance at a locus of `codes` allele codes: each population's frequencies
// there are off by codes / 2 + 1 ulps of 1 together (the shares, their sum, the quotients by it), their
// differences by an ulp of 1, and the sum of the halves by half an ulp of 1 per code, so the distance by
// codes + 3/2 ulps of 1; twice that covers it. A locus of few alleles is not charged a hundred's.
inline Rounding gregoriusDistanceTerms(std::size_t codes) { return {2.0 * static_cast<double>(codes) + 4, 1}; }
// What the Gregorius distances of locus l may be off by: from its codes where `presentCodes`
// (AlleleStats::PresentCodes) names them, else the frequency terms.
inline Rounding locusDistanceTerms(const std::vector<std::vector<int>>* presentCodes, int l) {
  const auto lu = static_cast<std::size_t>(l);
  return presentCodes && lu < presentCodes->size() ? gregoriusDistanceTerms((*presentCodes)[lu].size())
                                                   : kFrequencyDistanceTerms;
}

// Pearson r of the series x(i) and y(i), i = 0..n-1, about their means mx and my. Undefined when either
// series has no variation beyond rounding: its root mean square deviation is 0 by the tie rule at the
// size of the terms its values were formed from (`xTerms`, `yTerms`: kFrequencyDistanceTerms for
// distances formed from allele frequencies, which may be small differences of frequencies; kOwnSizeTerms
// for values whose own size bounds their rounding), or of its mean where that is larger. Distances that
// are all one value in exact arithmetic come out a few units in the last place apart, and correlating
// that spread would correlate rounding noise. A single pair has no spread. `width`, where given, receives
// what r may be off by in absolute terms (for its printed digit): r is formed from deviations, differences
// of larger terms, so it carries their rounding and not ulps of itself.
template <class X, class Y>
Cell pearsonAbout(std::size_t n, X x, double mx, Rounding xTerms, Y y, double my, Rounding yTerms,
                  double* width = nullptr) {
  if (width) *width = 0;
  if (n == 0) return std::nullopt;
  double c = 0, sxx = 0, syy = 0;
  double ax = 0, ay = 0, axy = 0, xMax = 0, yMax = 0;  // for the width only
  for (std::size_t i = 0; i < n; ++i) {
    const double xi = x(i), yi = y(i);
    const double dx = xi - mx, dy = yi - my;
    c += dx * dy;
    sxx += dx * dx;
    syy += dy * dy;
    ax += std::fabs(dx);
    ay += std::fabs(dy);
    axy += std::fabs(dx * dy);
    xMax = std::max(xMax, std::fabs(xi));
    yMax = std::max(yMax, std::fabs(yi));
  }
  const double count = static_cast<double>(n);
  // Values equal in exact arithmetic are each off by their terms (the frequency terms of a distance, or a few
  // ulps of a geographic one), and their mean by an ulp of it per value summed: so is each deviation.
  const Rounding rx = ofSums(count, xTerms.ulps, std::max(std::fabs(mx), xTerms.size)),
                 ry = ofSums(count, yTerms.ulps, std::max(std::fabs(my), yTerms.size));
  if (vanishes(std::sqrt(sxx / count), rx) || vanishes(std::sqrt(syy / count), ry)) return std::nullopt;
  const double d = std::sqrt(sxx) * std::sqrt(syy);
  if (!(d > 0)) return std::nullopt;
  const double r = c / d;
  if (width) {
    // Each deviation is off by ex: its value by the terms' ulps of the size S of its terms (or of
    // the largest value), the mean by as much again plus (n + 1) / 4 ulps of S from its sum and half an
    // ulp from the division, and the subtraction by an ulp of S.
    const double ex = (2 * xTerms.ulps + count / 2 + 2) * kUlp * std::max(xTerms.size, xMax),
                 ey = (2 * yTerms.ulps + count / 2 + 2) * kUlp * std::max(yTerms.size, yMax);
    // With exact deviations dx - e, dy - f (|e| <= ex, |f| <= ey), the exact sums of products and squares
    // differ from those formed by at most the terms below; the products and the additions round by n ulps
    // of the sum of their magnitudes at most. a and b: the parts of Sxx and Syy they may be off by.
    const double ec = ey * ax + ex * ay + count * ex * ey + count * kUlp * axy;
    const double a = (2 * ex * ax + count * ex * ex) / sxx + count * kUlp,
                 b = (2 * ey * ay + count * ey * ey) / syy + count * kUlp;
    // r = c / sqrt(Sxx Syy). For a, b up to 1/16, the reciprocal of the exact root is within 0.55 (a + b)
    // of the computed one relatively, and at most 1.07 times it; the two roots, the product and the
    // quotient add four ulps of r. So r is off by ex and ey over the deviations' spread, a few times
    // (2.2 (ex / rms dx + ey / rms dy) at most): the deviations' rounding, not ulps of r. Closer to the
    // rounding than that the spread says nothing, and r may be anything in [-1, 1].
    const double ar = std::fabs(r);
    *width = a <= 0.0625 && b <= 0.0625 ? 1.07 * ec / d + 0.55 * ar * (a + b) + 4 * kUlp * ar : 2;
  }
  return r;
}

// The same of two series held as vectors, with the sizes of their terms as above; undefined when their
// lengths differ.
inline Cell pearson(const std::vector<double>& x, const std::vector<double>& y, Rounding xTerms = kOwnSizeTerms,
                    Rounding yTerms = kOwnSizeTerms, double* width = nullptr) {
  if (width) *width = 0;
  if (x.size() != y.size()) return std::nullopt;
  const auto xi = [&](std::size_t i) { return x[i]; };
  const auto yi = [&](std::size_t i) { return y[i]; };
  return pearsonAbout(x.size(), xi, seriesMean(x.size(), xi), xTerms, yi, seriesMean(y.size(), yi), yTerms, width);
}

// Only selected loci with differentiation (DjLoc above 0 by the tie rule) take part. Sizes CorrGeoLocus
// (locus) and CorrGeoLocusWidth (what each may be off by, from pearsonAbout) itself; a cell stays undefined
// where the correlation is (one pair, no spread, all populations at one place).
// DistDG: any table read as DistDG(pop, pop, locus); the analysis passes its GregoriusByLocus.
// `presentCodes` (AlleleStats::PresentCodes), where given, names the codes each locus's distances sum
// over, and so what they may be off by (gregoriusDistanceTerms); without it, the frequency terms.
template <class DistTable>
void Corr_Locus_GeoDist(const GenotypeView& v, const Vec1<double>& DjLoc, const DistTable& DistDG,
                        const Table2<double>& GeoDist, Vec1<Cell>& CorrGeoLocus, Vec1<double>& CorrGeoLocusWidth,
                        const std::vector<std::vector<int>>* presentCodes = nullptr) {
  CorrGeoLocus = makeVec1<Cell>(v.nLoci);
  CorrGeoLocusWidth = makeVec1<double>(v.nLoci);
  std::vector<std::pair<int, int>> pairs;
  for (int p = 1; p < v.nPop; ++p)
    if (v.popOn(p))
      for (int q = p + 1; q <= v.nPop; ++q)
        if (v.popOn(q)) pairs.emplace_back(p, q);
  const std::pair<int, int>* const pair = pairs.data();
  const auto geo = [pair, &GeoDist](std::size_t i) { return GeoDist(pair[i].first, pair[i].second); };
  const double meanGeo = seriesMean(pairs.size(), geo);

  for (int l = 1; l <= v.nLoci; ++l) {
    // Dj is formed from frequencies: one that only rounding keeps from 0 is no differentiation. It is a
    // mean over the populations of one locus's terms, each against the frequencies of the others pooled.
    if (!v.locOn(l) || l >= static_cast<int>(DjLoc.size()) ||
        !clearlyAbove(DjLoc[static_cast<std::size_t>(l)], 0, ofSums(v.nPop, pooledFrequencyTermUlps(v.nPop), 1)))
      continue;
    // All populations at one place (or equally far apart) leave no locus a correlation with the distance.
    const auto dist = [pair, &DistDG, l](std::size_t i) { return DistDG(pair[i].first, pair[i].second, l); };
    const auto lu = static_cast<std::size_t>(l);
    CorrGeoLocus[lu] = pearsonAbout(pairs.size(), dist, seriesMean(pairs.size(), dist),
                                    locusDistanceTerms(presentCodes, l), geo, meanGeo,
                                    kOwnSizeTerms, &CorrGeoLocusWidth[lu]);
  }
}

}  // namespace kiwora
