#pragma once
// The locus check's correlation at locus 1, for populations built in a test and placed on a line: their
// Gregorius distances with the plane distances of their places, as the analysis forms them.
#include <vector>

#include "spatial/geo_distance.h"
#include "stats/allele_stats.h"
#include "stats/correlations.h"
#include "stats/distances.h"
#include "stats_fixture.h"

namespace kiwora::testing {

struct LocusCorrelation {
  Cell r;
  double width = 0;  // what r may be off by, as the analysis keeps it
};

// `x`: each population's place on the line, in its order.
inline LocusCorrelation locusCorrelationOnALine(int maxAllele, const std::vector<Population>& pops,
                                                const std::vector<double>& x) {
  Fixture f(maxAllele, pops);
  AlleleStats alleles;
  Calc_Allele_Freq(f.view(), false, alleles);
  PairTable3<double> dg;
  Table2<double> dgMean, geo;
  Calc_Dist_Gregorius(f.view(), alleles.AlleleFreq, dg, dgMean);
  const int n = static_cast<int>(pops.size());
  Vec1<double> place = {0};
  place.insert(place.end(), x.begin(), x.end());
  Calc_Geo_Distances(n, place, makeVec1<double>(n), Coordinates::Plane, geo);
  Vec1<Cell> r;
  Vec1<double> width;
  Corr_Locus_GeoDist(f.view(), Vec1<double>{0, .1}, dg, geo, r, width, &alleles.PresentCodes);
  return {r[1], width[1]};
}

}  // namespace kiwora::testing
