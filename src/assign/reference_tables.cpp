/*
 * Builds, once from the reference genotypes, every table the scorers read. It sorts the selected
 * loci by mode of inheritance, computes allele frequencies and heterozygosity, and counts the
 * maternal and paternal haplotypes of the candidate populations. It gathers the codes present in a
 * candidate or a test group, then precomputes the logarithms of frequencies, Bayesian priors,
 * denominators and factorials, and the bounds that size the scores' rounding. A HaplotypeTable is
 * filled in three steps that must come in this order: reset, count for each complete member, then
 * finishHaplotypeTable, which turns the counts into shares and drops them.
 */
#include "assign/reference_tables.h"

#include <algorithm>
#include <cmath>

#include "assign/log_tables.h"

namespace kiwora {

void HaplotypeTable::reset(int nPop) {
  keys.assign(1, std::string());
  index_.clear();
  counts_.assign(static_cast<std::size_t>(nPop < 0 ? 0 : nPop) + 1, {});
  nComplete = makeVec1<int>(nPop);
  freq.resize(nPop, 0);
}

void HaplotypeTable::count(int p, const std::string& key) {
  // A new key takes the number keys.size() before it is pushed, so the first key gets 1 (slot 0 is
  // the empty placeholder); a key seen again keeps its number, as try_emplace leaves an existing
  // entry alone.
  auto [it, fresh] = index_.try_emplace(key, static_cast<int>(keys.size()));
  if (fresh) keys.push_back(key);
  std::vector<double>& row = counts_[static_cast<std::size_t>(p)];
  // Rows grow only when counted into, each to the keys known at that moment, so rows of different
  // populations may differ in length; finishHaplotypeTable reads each row only as far as it goes.
  if (row.size() < keys.size()) row.resize(keys.size(), 0.0);
  row[static_cast<std::size_t>(it->second)] += 1;
  ++nComplete[static_cast<std::size_t>(p)];
}

void finishHaplotypeTable(HaplotypeTable& t, int nPop) {
  // freq takes its final width only here, once every key is known.
  t.freq.resize(nPop, t.size());
  for (int p = 1; p <= nPop; ++p) {
    const auto& row = t.counts_[static_cast<std::size_t>(p)];
    const int n = t.nComplete[static_cast<std::size_t>(p)];
    // A population without a complete member gets no share written, which also keeps the division
    // below from being by zero.
    if (n == 0) continue;
    // Share among the complete members: 3 of 12 with haplotype h gives 0.25.
    for (std::size_t h = 1; h < row.size(); ++h) t.freq(p, static_cast<int>(h)) = row[h] / n;
  }
  // The counts are dropped, so count needs a new reset before it can run again.
  t.counts_.clear();
}

namespace {

void buildHaplotypes(const GenotypeReader& ref, const std::vector<int>& loci, const std::vector<int>& pops,
                     HaplotypeTable& t) {
  t.reset(ref.nPop);
  // With no loci of this mode nothing is counted and the table keeps size 0.
  if (!loci.empty())
    for (int p : pops)
      for (int i = 1; i <= ref.nInd(p); ++i) {
        // Only the first allele of each locus enters the key.
        const std::string key = haplotypeKey(loci, [&](int l) { return ref.a1(p, l, i); });
        // An empty key marks a member missing a code at some locus: it is not counted and does not
        // add to nComplete.
        if (!key.empty()) t.count(p, key);
      }
  finishHaplotypeTable(t, ref.nPop);
}

void logOfHaplotypes(const HaplotypeTable& t, const std::vector<int>& pops, double logMiss, Table2<double>& out) {
  // Every cell starts at log10 of minFreqMiss, and only candidates' haplotypes of positive share
  // get their own logarithm, so a non-candidate row or an absent haplotype reads the
  // missing-frequency value.
  out.resize(t.freq.n1(), t.size(), logMiss);
  for (int p : pops)
    for (int h = 1; h <= t.size(); ++h)
      if (t.freq(p, h) > 0) out(p, h) = std::log10(t.freq(p, h));
}

}  // namespace

double ReferenceTables::log10Factorial(int n) const {
  // Within the table the stored value is read, and a negative n reads the cell of 0; past the
  // table the factorial is computed.
  if (n < static_cast<int>(logFact.size())) return logFact[static_cast<std::size_t>(n < 0 ? 0 : n)];
  return Log10_Factorial(n);
}

void buildReferenceTables(const GenotypeReader& ref, const Vec1<int>& locMode, const TestGroups& test,
                          const ReferenceBuild& how, ReferenceTables& out) {
  out.nPop = ref.nPop;
  out.nLoci = ref.nLoci;
  out.maxAllele = ref.maxAllele;
  out.candidates = ref.selectedPops();
  out.isCandidate = makeVec1<int>(ref.nPop);
  for (int p : out.candidates) out.isCandidate[static_cast<std::size_t>(p)] = 1;
  out.bipLoci.clear();
  out.matLoci.clear();
  out.patLoci.clear();
  // Loci run ascending, so each of the three lists stays ascending; any mode other than maternal
  // or paternal counts as biparental.
  for (int l = 1; l <= ref.nLoci; ++l) {
    if (!ref.locOn(l)) continue;
    const Inheritance mode = inheritanceAt(locMode, l);
    (mode == Inheritance::Maternal ? out.matLoci : mode == Inheritance::Paternal ? out.patLoci : out.bipLoci).push_back(l);
  }

  // The assignment never applies the dominant-marker correction, whatever the population analysis uses.
  Calc_Allele_Freq(ref, false, out.alleles);
  Calc_Heterozygosity(ref, out.alleles, out.variation);
  buildHaplotypes(ref, out.matLoci, out.candidates, out.maternal);
  buildHaplotypes(ref, out.patLoci, out.candidates, out.paternal);

  // Allele presence: in a candidate population or in a member of a test group.
  std::vector<std::vector<int>> present(static_cast<std::size_t>(ref.nLoci < 0 ? 0 : ref.nLoci) + 1);
  for (int l = 1; l <= ref.nLoci; ++l) {
    if (!ref.locOn(l)) continue;
    std::vector<int>& codes = present[static_cast<std::size_t>(l)];
    for (int a : out.alleles.PresentCodes[static_cast<std::size_t>(l)])
      if (a >= 1 && a <= ref.maxAllele) codes.push_back(a);
    // Test groups count only for the loci their allele table has, and their codes outside
    // 1..maxAllele are left out.
    if (l <= test.TestAllele.nLoci())
      for (int g = 1; g <= test.NTestGr; ++g)
        for (int i = 1; i <= test.TestAllele.nInd(g); ++i)
          for (int a : {test.TestAllele.a1(g, l, i), test.TestAllele.a2(g, l, i)})
            if (a >= 1 && a <= ref.maxAllele) codes.push_back(a);
  }
  out.present = std::make_shared<const LocusCodes>(ref.nLoci, ref.maxAllele, present);
  out.NAllelesLoc = makeVec1<int>(ref.nLoci);
  // This is the k of the prior: a locus where neither a candidate nor a test group has a code gets
  // 0, and its prior cells stay unwritten, which the Bayesian scorers skip by testing k.
  for (int l = 1; l <= ref.nLoci; ++l) out.NAllelesLoc[static_cast<std::size_t>(l)] = out.present->count(l);

  out.hasGenotypes = how.genotypeTable;
  if (how.genotypeTable) Calc_Genotype_Freq(ref, locMode, false, out.genotypes);
  else out.genotypes = GenotypeTable{};

  // Logarithms of every cell a scorer reads.
  out.minFreqMiss = how.minFreqMiss;
  out.logMinFreqMiss = std::log10(how.minFreqMiss);
  out.logFreq.resize(ref.nPop, out.present, out.logMinFreqMiss);
  out.logPrior.resize(ref.nPop, out.present);
  out.logPrior1.resize(ref.nPop, out.present);
  out.logDenom.resize(ref.nPop, ref.nLoci);
  // Only candidates on biparental loci get these cells; every other cell keeps the fill value of
  // its resize.
  for (int p : out.candidates)
    for (int l : out.bipLoci) {
      const double n = out.alleles.GeneCount(p, l);
      const int k = out.NAllelesLoc[static_cast<std::size_t>(l)];
      // With n = 40 copies: log10 41 + log10 42 ≈ 1.6128 + 1.6232 = 3.2360.
      out.logDenom(p, l) = bayesLogDenom(n);
      const auto logFreq = out.logFreq.write(p, l);
      const auto logPrior = out.logPrior.write(p, l);
      const auto logPrior1 = out.logPrior1.write(p, l);
      if (k > 0) {
        // A code without a cell: frequency 0.
        const double x = n * 0.0;
        out.logPrior.unlisted(p, l) = std::log10(x + 1.0 / k);
        out.logPrior1.unlisted(p, l) = std::log10(x + 1 + 1.0 / k);
      }
      for (int a : out.present->codes(l)) {
        const double f = out.alleles.AlleleFreq(p, l, a);
        // Where f is 0, the cell keeps the log10 of minFreqMiss from its resize.
        if (f > 0) logFreq[a] = std::log10(f);
        if (k > 0) {
          const double x = n * f;
          // With n = 40, k = 4 and f = 0.25: x = 10, logPrior = log10(10.25) ≈ 1.0107 and
          // logPrior1 = log10(11.25) ≈ 1.0512.
          logPrior[a] = std::log10(x + 1.0 / k);
          logPrior1[a] = std::log10(x + 1 + 1.0 / k);
        }
      }
    }
  logOfHaplotypes(out.maternal, out.candidates, out.logMinFreqMiss, out.logHapMat);
  logOfHaplotypes(out.paternal, out.candidates, out.logMinFreqMiss, out.logHapPat);

  int members = 0;
  for (int p : out.candidates) members = std::max(members, ref.nInd(p));
  out.largestLog = std::log10(2.0 * members + 2);
  out.bayesTermBound = makeVec1<double>(ref.nLoci);
  for (int l : out.bipLoci) {
    const auto li = static_cast<std::size_t>(l);
    // With at most 30 members in a candidate, largestLog = log10 62 ≈ 1.792; at k = 4 the bound is
    // 4 · 1.792 + 2 · 0.602 + 3 ≈ 11.37.
    out.bayesTermBound[li] = bayesTermSize(out.largestLog, out.NAllelesLoc[li]);
  }

  int largest = how.largestGroup;
  for (int g = 1; g <= test.NTestGr; ++g) largest = std::max(largest, test.TestAllele.nInd(g));
  // Sized by the largest of how.largestGroup and the test groups; larger arguments fall through to
  // Log10_Factorial in log10Factorial.
  out.logFact = log10FactorialTable(2 * largest + 2);
}

}  // namespace kiwora
