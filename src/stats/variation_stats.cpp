/*
 * Computes per-population variation statistics at the selected loci: distinct genotypes, allelic
 * diversity, evenness, observed and expected heterozygosity with Fis, the distribution of
 * heterozygous loci per individual and the share of polymorphic loci. Each Calc function first
 * sizes its outputs and then fills only selected populations and loci, so a cell it skips stays
 * undefined. Diversity, evenness, He and percent polymorphic read a finished AlleleStats
 * (frequencies, present codes, gene counts, allele counts); the genotype counts and Ho read the
 * genotypes directly. The rounding helpers read the Fis and He that Calc_Heterozygosity leaves.
 */
#include "stats/variation_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/tolerance.h"
#include "stats/allele_codes.h"
#include "stats/pair_index.h"

namespace kiwora {
namespace {

// Unweighted mean over the loci at which the value is defined; undefined when there is none.
Cell meanOverLoci(const GenotypeReader& g, const Table2<Cell>& t, int p) {
  // A population with no defined value at any selected locus gets an undefined mean rather than 0.
  double sum = 0;
  int n = 0;
  for (int l = 1; l <= g.nLoci; ++l)
    if (g.locOn(l) && t(p, l)) {
      sum += *t(p, l);
      ++n;
    }
  if (n == 0) return std::nullopt;
  return sum / n;
}

double sumSquares(const AlleleStats& a, int p, int l) {
  const auto f = a.AlleleFreq.row(p, l);
  double s = 0;
  for (int code : a.PresentCodes[static_cast<std::size_t>(l)]) s += f[code] * f[code];
  return s;
}

}  // namespace

// Fis = (He - Ho) / He: He's ulps plus one for the subtraction, scaled by (1 + |Fis|) / He; for
// example Fis 0.2 at He 0.5 gives a size of 2.4. Where He vanishes, Fis is set to 0 exactly and
// has no width.
Rounding locusFisRounding(double fis, double he) {
  if (vanishes(he, kHeRounding)) return {};
  return {kHeRounding.ulps + 1, (1 + std::fabs(fis)) / he};
}

// Only loci with a nonzero width count as terms, so monomorphic loci drop out here just as they
// drop out of FisMean's divisor.
Rounding meanFisRounding(const VariationStats& v, int p) {
  double terms = 0;
  MeanWidths widths;
  for (int l = 1; l <= v.Fis.n2(); ++l) {
    const Cell& f = v.Fis(p, l);
    const Cell& he = v.He(p, l);
    if (!f || !he) continue;
    const Rounding r = locusFisRounding(*f, *he);
    if (r.size == 0) continue;
    ++terms;
    widths.add(*f, r);
  }
  return widths.over(terms);
}

Rounding frequencyMeanRounding(const Table2<Cell>& t, int p) {
  double terms = 0;
  for (int l = 1; l <= t.n2(); ++l) terms += t(p, l).has_value();
  // Each defined cell contributes its frequency terms plus one ulp for its addition into the sum.
  return ofSums(terms, kFrequencyTermUlps + 1, 1);
}

void Count_Single_Locus_Genotypes(const GenotypeView& g, VariationStats& out) {
  out.NGenotypesLoc.resize(g.nPop, g.nLoci);
  out.NGenotypesPop = makeVec1<int>(g.nPop);
  PairIndex seen(g.maxAllele, g.copiesPerLocus());  // per pair: the last population that carried it
  for (int l = 1; l <= g.nLoci; ++l) {
    if (!g.locOn(l)) continue;
    // Cleared for every locus so that codes and last carriers do not leak between loci.
    seen.clear();
    for (int p = 1; p <= g.nPop; ++p) {
      if (!g.popOn(p)) continue;
      const int* x1 = g.genotypes->locus1(p, l);
      const int* x2 = g.genotypes->locus2(p, l);
      for (int j = 1, nInd = g.nInd(p); j <= nInd; ++j)
        if (isTyped(x1[j], g.maxAllele) && isTyped(x2[j], g.maxAllele)) {
          seen.addCode(x1[j]);
          seen.addCode(x2[j]);
        }
    }
    seen.prepare(0);
    for (int p = 1; p <= g.nPop; ++p) {
      if (!g.popOn(p)) continue;
      const int* x1 = g.genotypes->locus1(p, l);
      const int* x2 = g.genotypes->locus2(p, l);
      int n = 0;
      for (int j = 1, nInd = g.nInd(p); j <= nInd; ++j)
        if (isTyped(x1[j], g.maxAllele) && isTyped(x2[j], g.maxAllele)) {
          // A genotype is new to p unless p was its last carrier; populations are visited one
          // after another, so a repeat inside p finds last == p. For example, AA, AB, AA in one
          // population give n = 2.
          int& last = seen(x1[j], x2[j]);
          n += last != p;
          last = p;
        }
      out.NGenotypesLoc(p, l) = n;
      out.NGenotypesPop[static_cast<std::size_t>(p)] += n;
    }
  }
}

void Calc_Diversity_V(const GenotypeView& g, const AlleleStats& a, VariationStats& out) {
  out.DiversityV.resize(g.nPop, g.nLoci);
  out.DiversityVMean = makeVec1<Cell>(g.nPop);
  for (int p = 1; p <= g.nPop; ++p) {
    if (!g.popOn(p)) continue;
    for (int l = 1; l <= g.nLoci; ++l) {
      if (!g.locOn(l) || a.GeneCount(p, l) == 0) continue;
      const double s = sumSquares(a, p, l);
      // A sum of squares of frequencies, one of them positive where the locus has copies: never 0 but
      // exactly, so no tolerance.
      if (s > 0) out.DiversityV(p, l) = 1 / s;
    }
    out.DiversityVMean[static_cast<std::size_t>(p)] = meanOverLoci(g, out.DiversityV, p);
  }
}

void Calc_Evenness(const GenotypeView& g, const AlleleStats& a, VariationStats& out) {
  out.Evenness.resize(g.nPop, g.nLoci);
  out.EvennessMean = makeVec1<Cell>(g.nPop);
  for (int p = 1; p <= g.nPop; ++p) {
    if (!g.popOn(p)) continue;
    for (int l = 1; l <= g.nLoci; ++l) {
      if (!g.locOn(l) || a.GeneCount(p, l) == 0) continue;
      const auto f = a.AlleleFreq.row(p, l);
      // With n alleles, perfect evenness has each at 1/n; two alleles at 0.75 and 0.25 give e =
      // 0.25 and evenness 0.75.
      const int n = a.NAlleles(p, l);
      double e = 0;
      for (int code : a.PresentCodes[static_cast<std::size_t>(l)])
        if (f[code] > 0) e += 0.5 * std::abs(f[code] - 1.0 / n);
      out.Evenness(p, l) = 1 - e;
    }
    out.EvennessMean[static_cast<std::size_t>(p)] = meanOverLoci(g, out.Evenness, p);
  }
}

void Calc_Heterozygosity(const GenotypeReader& g, const AlleleStats& a, VariationStats& out) {
  out.NIdentLoc.resize(g.nPop, g.nLoci);
  out.Ho.resize(g.nPop, g.nLoci);
  out.He.resize(g.nPop, g.nLoci);
  out.Fis.resize(g.nPop, g.nLoci);
  out.HoMean = makeVec1<Cell>(g.nPop);
  out.HeMean = makeVec1<Cell>(g.nPop);
  out.FisMean = makeVec1<Cell>(g.nPop);
  for (int p = 1; p <= g.nPop; ++p) {
    if (!g.popOn(p)) continue;
    for (int l = 1; l <= g.nLoci; ++l) {
      if (!g.locOn(l)) continue;
      const int* x1 = g.genotypes->locus1(p, l);
      const int* x2 = g.genotypes->locus2(p, l);
      int typed = 0, het = 0;
      for (int j = 1, nInd = g.nInd(p); j <= nInd; ++j)
        if (isTyped(x1[j], g.maxAllele) && isTyped(x2[j], g.maxAllele)) {
          ++typed;
          het += x1[j] != x2[j];
        }
      out.NIdentLoc(p, l) = typed;
      // Ho needs at least one individual typed at both copies, and He needs gene copies, so either
      // may stay undefined on its own, and Fis then stays undefined too.
      if (typed > 0) out.Ho(p, l) = static_cast<double>(het) / typed;
      if (a.GeneCount(p, l) > 0) out.He(p, l) = 1 - sumSquares(a, p, l);  // Nei, no sample-size correction
      const Cell& ho = out.Ho(p, l);
      const Cell& he = out.He(p, l);
      // He is one minus a sum of squares: a monomorphic locus has none, whatever rounding leaves of it.
      if (ho && he) out.Fis(p, l) = vanishes(*he, kHeRounding) ? 0.0 : (*he - *ho) / *he;
    }
    const auto pi = static_cast<std::size_t>(p);
    out.HoMean[pi] = meanOverLoci(g, out.Ho, p);
    out.HeMean[pi] = meanOverLoci(g, out.He, p);
    // Loci without expected heterozygosity keep their Fis of 0 in the sum but not in the divisor.
    double sum = 0;
    int defined = 0, polymorphic = 0;
    for (int l = 1; l <= g.nLoci; ++l) {
      if (!g.locOn(l) || !out.Fis(p, l)) continue;
      sum += *out.Fis(p, l);
      ++defined;
      polymorphic += !vanishes(*out.He(p, l), kHeRounding);
    }
    // When every defined locus is monomorphic, FisMean is 0, not undefined; for example, Fis 0.2
    // at one polymorphic locus and 0 at a monomorphic one give 0.2 / 1 = 0.2.
    if (defined > 0) out.FisMean[pi] = polymorphic > 0 ? sum / polymorphic : 0.0;
  }
}

void Calc_Degree_Heterozygosity(const GenotypeView& g, VariationStats& out) {
  const int nSel = [&] {
    int n = g.selectedLoci();
    return n;
  }();
  out.NIdentAll = makeVec1<int>(g.nPop);
  // Classes 0..nSel heterozygous loci sit at columns 1..nSel+1, which is why classCount holds nSel
  // + 2 slots.
  out.HetDegreeDist.resize(g.nPop, nSel + 1);
  std::vector<int> hets;
  std::vector<unsigned char> complete;
  std::vector<int> classCount(static_cast<std::size_t>(nSel) + 2);
  for (int p = 1; p <= g.nPop; ++p) {
    if (!g.popOn(p)) continue;
    const int n = g.nInd(p);
    hets.assign(static_cast<std::size_t>(n) + 1, 0);
    complete.assign(static_cast<std::size_t>(n) + 1, 1);
    // Locus by locus so that each pass reads one contiguous column.
    for (int l = 1; l <= g.nLoci; ++l) {
      if (!g.locOn(l)) continue;
      const int* x1 = g.genotypes->locus1(p, l);
      const int* x2 = g.genotypes->locus2(p, l);
      for (int j = 1; j <= n; ++j) {
        const auto ju = static_cast<std::size_t>(j);
        // An individual missing at any selected locus is left out of every class; the heterozygote
        // count it still collects is never read.
        if (!isTyped(x1[j], g.maxAllele) || !isTyped(x2[j], g.maxAllele)) complete[ju] = 0;
        hets[ju] += x1[j] != x2[j];
      }
    }
    std::fill(classCount.begin(), classCount.end(), 0);
    int typed = 0;
    for (int j = 1; j <= n; ++j)
      if (complete[static_cast<std::size_t>(j)]) {
        ++typed;
        // For example, with three selected loci, an individual heterozygous at two of them lands
        // in class column 3.
        ++classCount[static_cast<std::size_t>(hets[static_cast<std::size_t>(j)]) + 1];
      }
    out.NIdentAll[static_cast<std::size_t>(p)] = typed;
    // Without a completely typed individual the population's distribution stays at its sized
    // contents.
    if (typed == 0) continue;
    for (int k = 1; k <= nSel + 1; ++k)
      out.HetDegreeDist(p, k) = static_cast<double>(classCount[static_cast<std::size_t>(k)]) / typed;
  }
}

void Calc_Percent_Polymorphic(const GenotypeView& g, const AlleleStats& a, VariationStats& out) {
  out.PercentPolymorphic = makeVec1<Cell>(g.nPop);
  for (int p = 1; p <= g.nPop; ++p) {
    if (!g.popOn(p)) continue;
    // Loci where the population has no copy say nothing about its polymorphism.
    int withData = 0, poly = 0;
    for (int l = 1; l <= g.nLoci; ++l) {
      if (!g.locOn(l) || a.GeneCount(p, l) == 0) continue;
      ++withData;
      poly += a.NAlleles(p, l) > 1;
    }
    // Counts only loci where the population has copies; polymorphic at 3 of 4 such loci gives 75.
    if (withData > 0) out.PercentPolymorphic[static_cast<std::size_t>(p)] = 100 * (static_cast<double>(poly) / withData);
  }
}

}  // namespace kiwora
