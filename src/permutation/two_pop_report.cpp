/*
 * Formats the results of the test between two populations, either as the full report of one pair
 * or as the SUMMARY of every tested pair. The pair report prints a labelled block for each ticked
 * statistic: per-locus values and probabilities, then a gene-pool line. distanceSection prints the
 * two distances and deltaText the diversity differences. The summary prints probability matrices
 * per selected locus through Print_Pop_Matrix, then ";" tables of gene-pool distances. It reads
 * each pair's cells through a SummaryIndex built once from the results. Numbers pass through
 * masked or maskedOr with the writer's decimal sign and, where given, a rounding margin.
 */
#include "permutation/two_pop_report.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "files/matrix_print.h"
#include "stats/distances.h"
#include "stats/multilocus.h"

namespace kiwora {
namespace {

const char* const kHashes = "#####################################################";
const char* const kStars = "*****************************************";
const char* const kNoTest = "No Test!";
const char* const kUndefinedValue = "------";

std::string unitText(ResamplingUnit u) {
  switch (u) {
    case ResamplingUnit::Alleles: return "Alleles";
    case ResamplingUnit::SingleLocus: return "Single Genotypes";
    case ResamplingUnit::Multilocus: return "Multilocus-Genotypes";
  }
  // Reached only for a value outside the three listed units, which then prints as an empty text.
  return "";
}

// An undefined or infinite value prints as the analysis report prints an undefined distance. `terms`: what
// the value may be off by.
std::string fmt(const LineWriter& w, const Cell& c, const char* mask, Rounding terms = {}) {
  return maskedOr(c, mask, w.decimalSign(), kUndefinedValue, terms);
}

// A probability, or "No Test!" when the observed value prints as zero or nothing could be compared.
std::string probText(const LineWriter& w, const ExtremeCount& c, const std::string& observedText, const char* mask) {
  const Cell p = c.probability();
  // The text is compared, not the number, so an observed value that rounds to zero under the mask
  // (0.0004 under "0.000") also gives "No Test!", as does an undefined probability.
  if (!p || observedText == masked(0.0, mask, w.decimalSign())) return kNoTest;
  return masked(*p, "0.000", w.decimalSign());
}

std::string probOnly(const LineWriter& w, const ExtremeCount& c) {
  const Cell p = c.probability();
  // No observed value is checked here; used for the gene-pool and multilocus lines.
  return p ? masked(*p, "0.000", w.decimalSign()) : kNoTest;
}

// The observed difference, a blank in front when it is not negative so the digits line up. Each v is one
// over a sum of squared frequencies, off by the frequency terms relative to itself (and an ulp per locus
// in a mean over `loci`): the difference by both, in ulps of the larger.
std::string deltaText(const LineWriter& w, const Cell& a, const Cell& b, int loci) {
  if (!a || !b) return kUndefinedValue;
  // The margin is 2 x (kFrequencyTermUlps + loci) + 1 ulps of the larger absolute v, so a
  // gene-pool mean over 10 loci gets 18 more ulps than one locus.
  const Rounding terms{2 * (kFrequencyTermUlps + loci) + 1, std::max(std::fabs(*a), std::fabs(*b))};
  const std::string t = masked(*a - *b, "0.000", w.decimalSign(), terms);
  // 0.125 prints " 0.125" so it lines up with "-0.125".
  return t[0] == '-' ? t : " " + t;
}

void runLines(LineWriter& w, const TwoPopReportInfo& info) {
  w.text("  Number of Permutation = " + std::to_string(info.nPerm)).nl();
  w.text("  Unit of Permutation   = " + unitText(info.unit)).nl();
  w.text(std::string("  Sample Sizes          = ") + (info.smallestSize ? "Smallest sample size" : "Original sample size")).nl();
  w.nl();
}

void labelBlock(LineWriter& w, const TwoPopReportInfo& info, const PairResult& r) {
  const auto& names = info.ds->PopName;
  w.text("  1. Tested Population  = " + names[static_cast<std::size_t>(r.pop1)]).nl();
  w.text("  2. Tested Population  = " + names[static_cast<std::size_t>(r.pop2)]).nl();
  w.nl();
  runLines(w, info);
}

template <class F>
void forSelectedLoci(const TwoPopReportInfo& info, F f) {
  // Loci are numbered from 1; only those with LocSel equal to 1 reach f, which gets the number
  // both as int and as an index.
  for (int l = 1; l <= info.ds->NLoci; ++l)
    if (info.sel->LocSel[static_cast<std::size_t>(l)] == 1) f(l, static_cast<std::size_t>(l));
}

// A distance section: per selected locus the observed distance and its probability, then the gene pool.
template <class Values>
void distanceSection(LineWriter& w, const TwoPopReportInfo& info, const PairResult& r, const std::string& title,
                     const char* heading, const char* mask, int probColumn, const Values& values,
                     const Vec1<ExtremeCount>& counts, const Cell& pool, const ExtremeCount& poolCount,
                     Rounding terms) {
  w.nl().text(kStars).nl().nl();
  // The underline is two characters shorter than the title and indented by two, matching the
  // title's two leading blanks.
  w.text(title).nl().text("  " + std::string(title.size() - 2, '-')).nl().nl();
  labelBlock(w, info, r);
  // The heading columns are fixed; only the rows' probability column moves with probColumn.
  w.tab(1).text("Locus").tab(15).text(heading).tab(30).text("Prob").nl();
  w.text(std::string(43, '-')).nl();
  forSelectedLoci(info, [&](int, std::size_t l) {
    const std::string d = fmt(w, values[l], mask, terms);
    // The probability check sees the distance as printed, with this section's mask and margin.
    w.tab(1).text(info.ds->LocName[l]).tab(15).text(d).tab(probColumn).text(probText(w, counts[l], d, mask)).nl();
  });
  w.nl();
  w.tab(1).text("Gene pool").tab(15).text(fmt(w, pool, mask, terms)).tab(probColumn).text(probOnly(w, poolCount)).nl();
}

}  // namespace

namespace {

// Each population named in the pairs gets a place, in the order first named; `place` is sized by the
// largest population number.
std::size_t placesOf(const std::vector<std::pair<int, int>>& pairs, std::vector<int>& place) {
  int largest = 0;
  // The largest number sets the size of the place table: pairs (2,7),(7,4) give 8 entries.
  for (const auto& [a, b] : pairs) largest = std::max({largest, a, b});
  place.assign(static_cast<std::size_t>(largest) + 1, -1);
  std::size_t named = 0;
  for (const auto& [a, b] : pairs)
    for (int p : {a, b})
      if (p >= 0 && place[static_cast<std::size_t>(p)] < 0) place[static_cast<std::size_t>(p)] = static_cast<int>(named++);
  return named;
}

std::vector<std::pair<int, int>> pairsOf(const std::vector<PairResult>& results) {
  std::vector<std::pair<int, int>> pairs;
  pairs.reserve(results.size());
  for (const PairResult& r : results) pairs.emplace_back(r.pop1, r.pop2);
  return pairs;
}

}  // namespace

SummaryIndex::SummaryIndex(const std::vector<PairResult>& results) : results_(results) {
  named_ = placesOf(pairsOf(results), place_);
  // at_ is a named x named table of result positions, -1 where no pair was tested; the row is
  // pop1's place and the column pop2's.
  at_.assign(named_ * named_, -1);
  for (std::size_t u = 0; u < results.size(); ++u) {
    const PairResult& r = results[u];
    if (r.pop1 < 0 || r.pop2 < 0) continue;
    // Only the (pop1, pop2) order is stored, so a lookup in the other order finds nothing. A later
    // result for the same ordered pair replaces an earlier one.
    at_[static_cast<std::size_t>(place_[static_cast<std::size_t>(r.pop1)]) * named_ +
        static_cast<std::size_t>(place_[static_cast<std::size_t>(r.pop2)])] = static_cast<int>(u);
  }
}

const PairResult* SummaryIndex::find(int pop1, int pop2) const {
  // Negative numbers, and numbers past the place table, were never named, so no lookup is made.
  if (pop1 < 0 || pop2 < 0 || static_cast<std::size_t>(std::max(pop1, pop2)) >= place_.size()) return nullptr;
  const int a = place_[static_cast<std::size_t>(pop1)], b = place_[static_cast<std::size_t>(pop2)];
  if (a < 0 || b < 0) return nullptr;
  const int u = at_[static_cast<std::size_t>(a) * named_ + static_cast<std::size_t>(b)];
  return u < 0 ? nullptr : &results_[static_cast<std::size_t>(u)];
}

// Computes in double the bytes the index would take for these pairs. With 4-byte ints and 8-byte
// pairs, (1,2),(1,3),(2,3) give 4x4 + 9x4 + 3x8 = 76.
double SummaryIndex::bytesFor(const std::vector<std::pair<int, int>>& pairs) {
  std::vector<int> place;
  const double named = static_cast<double>(placesOf(pairs, place));
  return static_cast<double>(place.size()) * sizeof(int) + named * named * sizeof(int) +
         static_cast<double>(pairs.size()) * sizeof(std::pair<int, int>);
}

void printPairReport(LineWriter& w, const TwoPopReportInfo& info, const PairResult& r) {
  const auto& loc = info.ds->LocName;
  const PairStatistics& o = r.observed;
  // The gene-pool means average over the selected loci, so this count widens their margin.
  const int loci = info.sel->NSelLoci;
  w.nl().text(kHashes).nl();
  w.text("####        Results of Numerical Tests           ####").nl();
  w.text(kHashes).nl().nl();

  if (info.stats.diversityV) {
    w.text("  Diversity V (Alleles)").nl().text("  ---------------------").nl().nl();
    labelBlock(w, info, r);
    w.tab(1).text("Locus").tab(15).text("Pop " + std::to_string(r.pop1)).tab(25).text("Pop " + std::to_string(r.pop2));
    w.tab(35).text("Delta").tab(45).text("Prob").nl();
    w.text(std::string(65, '-')).nl();
    forSelectedLoci(info, [&](int, std::size_t l) {
      // Each locus difference counts one locus; the gene-pool line below passes every selected
      // locus.
      const std::string delta = deltaText(w, o.v1[l], o.v2[l], 1);
      w.tab(1).text(loc[l]).tab(15).text(fmt(w, o.v1[l], "0.000")).tab(25).text(fmt(w, o.v2[l], "0.000"));
      // The leading blank is dropped first, so " 0.000" equals the masked zero and gives "No
      // Test!".
      w.tab(35).text(delta).tab(45).text(probText(w, r.v[l], delta.substr(delta[0] == ' '), "0.000")).nl();
    });
    w.nl();
    w.tab(1).text("Gene pool").tab(15).text(fmt(w, o.vMean1, "0.000")).tab(25).text(fmt(w, o.vMean2, "0.000"));
    w.tab(35).text(deltaText(w, o.vMean1, o.vMean2, loci)).tab(45).text(probOnly(w, r.vPool)).nl();
  }

  if (info.stats.distDG) {
    // DG's probabilities stand at column 30, under their heading.
    distanceSection(w, info, r, "  Genetic Distance D (Gregorius 1974)", "Distance DG", "0.000", 30, o.dg, r.dg, o.dgMean,
                    r.dgPool, gregoriusRounding(loci));
    if (info.stats.distMLG) {
      // The two populations hold no more types than individuals.
      const auto& n = info.ds->NInd;
      // A population number outside NInd counts as zero individuals rather than being read past
      // the end.
      const auto individuals = [&](int p) { return static_cast<std::size_t>(p) < n.size() ? n[static_cast<std::size_t>(p)] : 0; };
      // For example, 20 and 15 individuals give the margin for at most 35 types.
      const Rounding types = multilocusDistanceRounding(individuals(r.pop1) + individuals(r.pop2));
      w.nl();
      w.tab(1).text("Multilocus").tab(15).text(fmt(w, o.mlg, "0.000", types)).tab(30).text(probOnly(w, r.mlg)).nl();
    }
  }
  // The probabilities of DN stand at column 35, right of their heading.
  if (info.stats.distDN)
    distanceSection(w, info, r, "  Genetic Distance D (Nei 1972)", "Distance DN", "0.000000", 35, o.dn, r.dn, o.dnMean,
                    r.dnPool, neiRounding(loci));
}

void printTwoPopSummary(LineWriter& w, const TwoPopReportInfo& info, const std::vector<PairResult>& results) {
  const DataSet& ds = *info.ds;
  const Vec1<int>& popSel = info.sel->PopSel;
  const int n = ds.NPop;
  // The cells of the matrices and tables are read from the results through an index of the tested
  // pairs, sized by the populations they name rather than by every population at every locus.
  const SummaryIndex index(results);
  // of is captured by value because the returned lambda outlives this call. index is captured by
  // reference and lives until the summary ends. A pair not tested in this order yields an empty
  // Cell.
  const auto pairCell = [&](Cell (*of)(const PairResult&)) {
    return [&, of](int i, int j) -> Cell {
      const PairResult* r = index.find(i, j);
      return r ? of(*r) : Cell{};
    };
  };
  const auto dgPool = pairCell([](const PairResult& r) { return r.dgPool.probability(); });
  const auto mlg = pairCell([](const PairResult& r) { return r.mlg.probability(); });
  const auto dnPool = pairCell([](const PairResult& r) { return r.dnPool.probability(); });
  const auto dgMean = pairCell([](const PairResult& r) -> Cell { return r.observed.dgMean; });
  const auto dnMean = pairCell([](const PairResult& r) { return r.observed.dnMean; });

  w.nl().text(kHashes).nl();
  w.text("####                 SUMMARY                     ####").nl();
  w.text("####        Results of Numerical Tests           ####").nl();
  w.text(kHashes).nl().nl();
  runLines(w, info);

  // The ";" table of one distance over the tested pairs, in pair order.
  const auto table = [&](const auto& value, const auto& prob, Rounding terms) {
    w.text("pop_1;pop_2;genepool_distance;prob").nl();
    for (const PairResult& r : results) {
      w.text(ds.PopName[static_cast<std::size_t>(r.pop1)] + ";" + ds.PopName[static_cast<std::size_t>(r.pop2)] + ";" +
             fmt(w, value(r.pop1, r.pop2), "0.000", terms) + ";" + fmt(w, prob(r.pop1, r.pop2), "0.000"))
          .nl();
    }
  };

  if (info.stats.distDG) {
    w.nl();
    w.tab(4).text("MATRIX of Pobabilities for Genetic Distance DG").nl();
    w.tab(4).text("----------------------------------------------").nl().nl();
    w.tab(4).text("Values = probabilities for collection in same population").nl().nl();
    // One matrix per selected locus; a pair with no per-locus DG counts yields an empty cell
    // instead of indexing an empty vector.
    forSelectedLoci(info, [&](int, std::size_t at) {
      w.nl().tab(4).text(ds.LocName[at] + " (Alleles)").nl().nl();
      Print_Pop_Matrix(w, n, popSel, [&](int i, int j) -> Cell {
        const PairResult* r = index.find(i, j);
        return r && !r->dg.empty() ? r->dg[at].probability() : Cell{};
      });
    });
    w.nl().tab(4).text("Genepool").nl().nl();
    // The gene-pool matrix, and the multilocus one when ticked, follow the per-locus matrices.
    Print_Pop_Matrix(w, n, popSel, dgPool);
    if (info.stats.distMLG) {
      w.nl().tab(4).text("Multilocus-Genotypes").nl().nl();
      Print_Pop_Matrix(w, n, popSel, mlg);
    }
    w.nl().nl().text("Table with results on genepool distances and their probabilities").nl().nl();
    // The margin comes from the selected loci, as on the pair report's gene-pool line.
    table(dgMean, dgPool, gregoriusRounding(info.sel->NSelLoci));
  }
  if (info.stats.distDN) {
    // DN gets only its table in the summary, no matrices.
    w.nl().nl().text("Table with results on genepool distances of Nei and their probabilities").nl();
    w.text(std::string(71, '-')).nl().nl();
    table(dnMean, dnPool, neiRounding(info.sel->NSelLoci));
  }
}

}  // namespace kiwora
