// Values that are formed by cancellation (Fis = (He - Ho) / He and its means, Fst = (Ht - Hs) / Ht and its
// mean, Pearson correlations of distances) and that lie exactly on a decimal half of their last printed
// place: each prints as exact arithmetic rounds it, half away from zero. The expectations come from the
// genotype counts in integer arithmetic, not from the program's doubles. Beside them, the width that
// allows for the rounding of the terms stays far below 1e-11 of their size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/number_format.h"
#include "base/random.h"
#include "permutation/among_permutation.h"
#include "permutation/among_report.h"
#include "permutation/among_resampling.h"
#include "permutation/within_permutation.h"
#include "permutation/within_report.h"
#include "spatial/geo_distance.h"
#include "stats/allele_stats.h"
#include "stats/correlations.h"
#include "stats/distances.h"
#include "stats_fixture.h"
#include "support/app_fixture.h"
#include "support/locus_correlation.h"

namespace kiwora {
namespace {

using testing::readFile;
using Int = __int128;

Int gcdOf(Int a, Int b) {
  if (a < 0) a = -a;
  if (b < 0) b = -b;
  while (b != 0) {
    const Int r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// An exact fraction.
struct Q {
  Int num = 0, den = 1;
  Q(Int n = 0, Int d = 1) : num(n), den(d) {
    if (den < 0) num = -num, den = -den;
    const Int g = gcdOf(num, den);
    if (g > 1) num /= g, den /= g;
  }
};
Q operator+(Q a, Q b) { return {a.num * b.den + b.num * a.den, a.den * b.den}; }
Q operator-(Q a, Q b) { return {a.num * b.den - b.num * a.den, a.den * b.den}; }
Q operator*(Q a, Q b) { return {a.num * b.num, a.den * b.den}; }
Q operator/(Q a, Q b) { return {a.num * b.den, a.den * b.num}; }

// The text of q with `decimals` places, a half rounded away from zero; no sign on a zero.
std::string exactText(Q q, int decimals) {
  Int scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const bool negative = q.num < 0;
  const Int scaled = (negative ? -q.num : q.num) * scale;
  Int units = scaled / q.den;
  if (2 * (scaled % q.den) >= q.den) ++units;
  std::string digits;
  for (Int u = units; u > 0 || static_cast<int>(digits.size()) <= decimals; u /= 10)
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(u % 10)));
  if (decimals > 0) digits.insert(digits.end() - decimals, '.');
  return (negative && units != 0 ? "-" : "") + digits;
}

// q lies on a decimal half of its last place at `decimals` places.
bool onAHalf(Q q, int decimals) {
  Q twice = q * Q(2);
  for (int i = 0; i < decimals; ++i) twice = twice * Q(10);
  return twice.den == 1 && twice.num % 2 != 0;
}

// One locus of a population: genotype classes (allele, allele, how many individuals); -1 for a missing
// allele.
struct Class {
  int a, b, count;
};
using Locus = std::vector<Class>;
using Population = std::vector<Locus>;  // one entry per locus

// Exact Fis = (He - Ho) / He of one locus; He from the allele copies present, Ho from the individuals
// with both.
Q exactFis(const Locus& locus) {
  std::vector<Int> copies(20, 0);
  Int typed = 0, het = 0, total = 0;
  for (const Class& c : locus) {
    if (c.a > 0 && c.b > 0) {
      typed += c.count;
      het += c.a != c.b ? c.count : 0;
    }
    for (int a : {c.a, c.b})
      if (a > 0) {
        copies[static_cast<std::size_t>(a)] += c.count;
        total += c.count;
      }
  }
  Q sumSq;
  for (Int c : copies) sumSq = sumSq + Q(c * c, total * total);
  const Q he = Q(1) - sumSq;
  return (he - Q(het, typed)) / he;
}

// Exact Fst = (Ht - Hs) / Ht of one locus over populations given by their allele counts (codes 1..):
// Ht from the unweighted mean frequencies, Hs the mean He.
Q exactFst(const std::vector<std::vector<Int>>& counts) {
  const Int k = static_cast<Int>(counts.size());
  std::vector<Q> mean(counts[0].size());
  Q hs;
  for (const auto& pop : counts) {
    Int n = 0;
    for (Int c : pop) n += c;
    Q sumSq;
    for (std::size_t a = 0; a < pop.size(); ++a) {
      mean[a] = mean[a] + Q(pop[a], n * k);
      sumSq = sumSq + Q(pop[a] * pop[a], n * n);
    }
    hs = hs + (Q(1) - sumSq) / Q(k);
  }
  Q ht(1);
  for (const Q& m : mean) ht = ht - m * m;
  return (ht - hs) / ht;
}

// A locus of two alleles with `ones` copies of allele 1 and `twos` of allele 2, in homozygotes and, where
// the counts are odd, one heterozygote (Fst needs only the counts).
Locus fromCounts(int ones, int twos) {
  if (ones % 2 == 0) return {{1, 1, ones / 2}, {2, 2, twos / 2}};
  return {{1, 1, ones / 2}, {1, 2, 1}, {2, 2, twos / 2}};
}

std::vector<Int> allelesOf(const Locus& locus) {
  std::vector<Int> c(2, 0);
  for (const Class& x : locus) {
    c[static_cast<std::size_t>(x.a - 1)] += x.count;
    c[static_cast<std::size_t>(x.b - 1)] += x.count;
  }
  return c;
}

// The largest allele code of the populations.
int largestAllele(const std::vector<Population>& pops) {
  int most = 1;
  for (const Population& p : pops)
    for (const Locus& l : p)
      for (const Class& c : l) most = std::max({most, c.a, c.b});
  return most;
}

// The data file of the populations: every population as many individuals as its largest locus holds,
// the others missing at the loci that hold fewer.
std::string dataFile(const std::vector<Population>& pops) {
  const std::size_t nLoci = pops[0].size();
  std::string s = "Halves\n" + std::to_string(pops.size()) + "," + std::to_string(nLoci) + "," +
                  std::to_string(largestAllele(pops)) + "\n";
  for (std::size_t l = 1; l <= nLoci; ++l) s += "L" + std::to_string(l) + "\n";
  for (std::size_t p = 0; p < pops.size(); ++p) {
    std::vector<std::vector<std::pair<int, int>>> rows(nLoci);
    std::size_t n = 0;
    for (std::size_t l = 0; l < nLoci; ++l) {
      for (const Class& c : pops[p][l])
        for (int i = 0; i < c.count; ++i) rows[l].emplace_back(c.a, c.b);
      n = std::max(n, rows[l].size());
    }
    s += "P" + std::to_string(p + 1) + ",0,0\n";
    for (std::size_t j = 0; j < n; ++j) {
      for (std::size_t l = 0; l < nLoci; ++l) {
        const auto g = j < rows[l].size() ? rows[l][j] : std::pair<int, int>{-1, -1};
        s += (l ? "," : "") + std::to_string(g.first) + "," + std::to_string(g.second);
      }
      s += "\n";
    }
    if (p + 1 < pops.size()) s += "\n";
  }
  return s + "END\n";
}

// The line of the result text that starts with `start`, after `from`.
std::string lineStarting(const std::string& out, const std::string& start, std::size_t from) {
  const std::size_t at = out.find("\r\n" + start, from);
  if (at == std::string::npos) return {};
  return out.substr(at + 2, out.find("\r\n", at + 2) - at - 2);
}

std::string trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Fis of -1/80: 2 heterozygotes and 79 homozygotes of the other allele.
const Locus kFisMinus1Of80 = {{1, 2, 2}, {2, 2, 79}};
// Fis of 1/400: 28 individuals with both alleles, of four codes, and 7 with one of them.
const Locus kFis1Of400 = {{1, 2, 4}, {1, 3, 2}, {1, 4, 2}, {2, 3, 4}, {2, 4, 4}, {3, 4, 3}, {4, 4, 9},
                          {1, -1, 1}, {3, -1, 3}, {4, -1, 3}};
// Two loci of 54 individuals with Fis 1/400 on average.
const Population kMeanFis1Of400 = {{{1, 1, 3}, {1, 2, 2}, {2, 2, 49}}, {{1, 1, 1}, {1, 2, 46}, {2, 2, 7}}};
// Two loci of 162 individuals with Fis -3/400 on average.
const Population kMeanFisMinus3Of400 = {{{1, 1, 1}, {1, 2, 7}, {2, 2, 154}}, {{1, 1, 8}, {1, 2, 84}, {2, 2, 70}}};

class PrintedHalves : public testing::AppFixture {
 protected:
  std::string analyse(const std::vector<Population>& pops, const std::string& ticks) {
    dir.write("data.txt", dataFile(pops));
    run("file data.txt\nmenu OpenPopGen\nmenu Diploid\n" + ticks + "\nclick Command1\nexpect-window frmStart");
    return readFile(dir.file("data-out.txt"));
  }
};

TEST_F(PrintedHalves, FisAndItsMeanAsExactArithmeticRoundsThem) {
  const struct {
    const char* name;
    Population pop;
  } cases[] = {
      {"Fis -1/80 at one locus", {kFisMinus1Of80}},
      {"Fis 1/400 at one locus, with half-typed individuals", {kFis1Of400}},
      {"mean Fis 1/400 of two loci", kMeanFis1Of400},
      {"mean Fis -3/400 of two loci", kMeanFisMinus3Of400},
  };
  for (const auto& c : cases) {
    const std::string out = analyse({c.pop}, "tick Check8\ntick Check21");
    const std::size_t het = out.find("HETEROZYGOSITY");
    ASSERT_NE(het, std::string::npos) << c.name;
    Q sum;
    for (std::size_t l = 0; l < c.pop.size(); ++l) {
      const Q fis = exactFis(c.pop[l]);
      sum = sum + fis;
      const std::string row = lineStarting(out, "    L" + std::to_string(l + 1) + " ", het);
      ASSERT_GE(row.size(), 60u) << c.name << ": " << row;
      EXPECT_EQ(trimmed(row.substr(59)), exactText(fis, 3)) << c.name << ": " << row;
    }
    const Q mean = sum / Q(static_cast<Int>(c.pop.size()));
    ASSERT_TRUE(onAHalf(mean, 3)) << c.name << ": the fixture is about a half";
    const std::string meanRow = lineStarting(out, "    Mean", het);
    ASSERT_GE(meanRow.size(), 58u) << meanRow;
    EXPECT_EQ(trimmed(meanRow.substr(57)), exactText(mean, 3)) << c.name << ": " << meanRow;
    // The summary's four places.
    EXPECT_EQ(trimmed(lineStarting(out, "     1 ", het).substr(39)), exactText(mean, 4)) << c.name;
    // The quality check: the mean Fis of the locus over the one population is its Fis.
    const std::size_t check = out.find("RESULTS QUALITY CHECK LOCI");
    ASSERT_NE(check, std::string::npos);
    for (std::size_t l = 0; l < c.pop.size(); ++l) {
      const std::string row = lineStarting(out, " " + std::to_string(l + 1) + " ", check);
      ASSERT_GE(row.size(), 68u) << row;
      EXPECT_EQ(trimmed(row.substr(49, 20)), exactText(exactFis(c.pop[l]), 3)) << c.name << ": " << row;
    }
  }
}

TEST_F(PrintedHalves, FstAndItsMeanAsExactArithmeticRoundsThem) {
  // Two populations; each locus given by the allele counts (allele 1, allele 2) of both.
  const struct {
    const char* name;
    std::vector<std::vector<std::vector<int>>> loci;  // [locus][population] = {ones, twos}
  } cases[] = {
      {"Fst 1/160", {{{8, 66}, {12, 62}}}},
      {"Fst 1/2000", {{{13, 17}, {41, 49}}}},
      {"Fst_G 1/160 of two loci", {{{8, 66}, {12, 62}}, {{12, 62}, {8, 66}}}},
  };
  for (const auto& c : cases) {
    std::vector<Population> pops(2);
    for (const auto& locus : c.loci)
      for (std::size_t p = 0; p < 2; ++p) pops[p].push_back(fromCounts(locus[p][0], locus[p][1]));
    const std::string out = analyse(pops, "tick Check13\ntick Check21");
    const std::size_t fst = out.find("GENETIC FIXATION Fst  #####"), check = out.find("RESULTS QUALITY CHECK LOCI");
    ASSERT_NE(fst, std::string::npos) << c.name;
    ASSERT_NE(check, std::string::npos) << c.name;
    Q sum;
    bool anyHalf = false;
    for (std::size_t l = 0; l < c.loci.size(); ++l) {
      std::vector<std::vector<Int>> counts;
      for (const Locus& x : {pops[0][l], pops[1][l]}) counts.push_back(allelesOf(x));
      const Q value = exactFst(counts);
      sum = sum + value;
      anyHalf = anyHalf || onAHalf(value, 4) || onAHalf(value, 3);
      const std::string name = "L" + std::to_string(l + 1);
      EXPECT_EQ(trimmed(lineStarting(out, name, fst).substr(name.size())), exactText(value, 4)) << c.name;
      const std::string row = lineStarting(out, " " + std::to_string(l + 1) + " ", check);
      ASSERT_GE(row.size(), 114u) << row;
      EXPECT_EQ(trimmed(row.substr(109, 20)), exactText(value, 3)) << c.name << ": " << row;
    }
    const Q mean = sum / Q(static_cast<Int>(c.loci.size()));
    ASSERT_TRUE(anyHalf || onAHalf(mean, 4)) << c.name << ": the fixture is about a half";
    EXPECT_EQ(lineStarting(out, "Fst_G = ", fst), "Fst_G = " + exactText(mean, 4)) << c.name;
  }
}

TEST(PrintedHalvesWithin, TheTestWithinAPopulationPrintsFisAsExactArithmeticRoundsIt) {
  const struct {
    const char* name;
    Population pop;
  } cases[] = {
      {"Fis -1/80", {kFisMinus1Of80}},
      {"Fis 1/400", {kFis1Of400}},
      {"mean Fis 1/400", kMeanFis1Of400},
      {"mean Fis -3/400", kMeanFisMinus3Of400},
  };
  for (const auto& c : cases) {
    GenotypeData g;
    const std::size_t nLoci = c.pop.size();
    std::size_t n = 0;
    for (const Locus& l : c.pop) {
      std::size_t k = 0;
      for (const Class& x : l) k += static_cast<std::size_t>(x.count);
      n = std::max(n, k);
    }
    Vec1<int> nInd = {0, static_cast<int>(n)};
    g.resize(1, static_cast<int>(nLoci), nInd);
    for (std::size_t l = 0; l < nLoci; ++l) {
      int j = 1;
      for (const Class& x : c.pop[l])
        for (int i = 0; i < x.count; ++i, ++j) {
          g.a1(1, static_cast<int>(l) + 1, j) = x.a;
          g.a2(1, static_cast<int>(l) + 1, j) = x.b;
        }
      for (; j <= static_cast<int>(n); ++j) g.a1(1, static_cast<int>(l) + 1, j) = g.a2(1, static_cast<int>(l) + 1, j) = -1;
    }
    Vec1<int> locSel = makeVec1<int>(static_cast<int>(nLoci), 1);
    locSel[0] = 0;
    WithinTestChoice choice;
    choice.fis = true;
    const WithinTestResult r = Test_Within_Population(g, largestAllele({c.pop}), 1, locSel, 5, choice, 1);
    DataSet ds;
    ds.NLoci = static_cast<int>(nLoci);
    ds.PopName = {"", "P"};
    ds.LocName = makeVec1<std::string>(ds.NLoci);
    for (int l = 1; l <= ds.NLoci; ++l) ds.LocName[static_cast<std::size_t>(l)] = "L" + std::to_string(l);
    LineWriter out;
    printWithinTestReport(out, r, choice, ds, locSel);
    const std::string s = out.str();
    Q sum;
    for (std::size_t l = 0; l < nLoci; ++l) {
      const Q fis = exactFis(c.pop[l]);
      sum = sum + fis;
      const std::string row = lineStarting(s, "    L" + std::to_string(l + 1), 0);
      ASSERT_GE(row.size(), 25u) << row;
      EXPECT_EQ(trimmed(row.substr(19, 10)), exactText(fis, 3)) << c.name << ": " << row;
    }
    const std::string mean = lineStarting(s, "    Mean", 0);
    ASSERT_GE(mean.size(), 25u) << mean;
    EXPECT_EQ(trimmed(mean.substr(19, 10)), exactText(sum / Q(static_cast<Int>(nLoci)), 3)) << c.name << ": " << mean;
  }
}

// Genotypes of the populations, as a data file would give them; loci holding fewer individuals than the
// population has are missing for the rest.
GenotypeData genotypesOf(const std::vector<Population>& pops) {
  const std::size_t nLoci = pops[0].size();
  Vec1<int> nInd = makeVec1<int>(static_cast<int>(pops.size()));
  for (std::size_t p = 0; p < pops.size(); ++p)
    for (const Locus& l : pops[p]) {
      int k = 0;
      for (const Class& x : l) k += x.count;
      nInd[p + 1] = std::max(nInd[p + 1], k);
    }
  GenotypeData g;
  g.resize(static_cast<int>(pops.size()), static_cast<int>(nLoci), nInd);
  for (std::size_t p = 0; p < pops.size(); ++p)
    for (std::size_t l = 0; l < nLoci; ++l) {
      const int pi = static_cast<int>(p) + 1, li = static_cast<int>(l) + 1;
      int j = 1;
      for (const Class& x : pops[p][l])
        for (int i = 0; i < x.count; ++i, ++j) {
          g.a1(pi, li, j) = x.a;
          g.a2(pi, li, j) = x.b;
        }
      for (; j <= nInd[p + 1]; ++j) g.a1(pi, li, j) = g.a2(pi, li, j) = -1;
    }
  return g;
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t at; (at = line.find(';', start)) != std::string::npos; start = at + 1) out.push_back(line.substr(start, at - start));
  out.push_back(line.substr(start));
  return out;
}

// The table of the test among all populations: every permuted Fst, 1/160 in many of them, as exact
// arithmetic rounds it.
TEST(PrintedHalvesAmong, ThePermutedFstPrintsAsExactArithmeticRoundsIt) {
  const std::vector<Population> pops = {{fromCounts(8, 66)}, {fromCounts(12, 62)}};
  const GenotypeData g = genotypesOf(pops);
  const Vec1<int> locSel = {0, 1};
  constexpr int nPerm = 60;
  constexpr std::uint64_t seed = 5;
  const AmongTestResult r = Test_Among_Populations(g, 2, locSel, nPerm, false, seed);
  LineWriter out;
  printAmongTestReport(out, r, Vec1<std::string>{"", "L1"});
  const std::string s = out.str();
  const PooledSample pool = poolOfAllPopulations(g, locSel);
  int halves = 0;
  for (int k = 1; k <= nPerm; ++k) {
    // The permutation's populations, dealt as the test deals them.
    Random rng = Random::stream(seed, 0, k);
    GenotypeData shuffled;
    DealScratch scratch;
    Permute_Individuals_All_Pops(pool, populationSizes(g), rng, shuffled, scratch);
    std::vector<std::vector<Int>> counts(2, std::vector<Int>(2, 0));
    for (int p = 1; p <= 2; ++p)
      for (int j = 1; j <= shuffled.nInd(p); ++j)
        for (int a : {shuffled.a1(p, 1, j), shuffled.a2(p, 1, j)}) ++counts[static_cast<std::size_t>(p - 1)][static_cast<std::size_t>(a - 1)];
    const Q fst = exactFst(counts);
    halves += onAHalf(fst, 4);
    // Per, Dj(L1), Dj_T, Fst(L1), Fst_G, Fst_N(L1), Fst_GN
    const std::vector<std::string> row = fields(lineStarting(s, std::to_string(k) + ";", 0));
    ASSERT_EQ(row.size(), 7u) << k;
    EXPECT_EQ(row[3], exactText(fst, 4)) << "permutation " << k;
    EXPECT_EQ(row[4], exactText(fst, 4)) << "permutation " << k;
  }
  EXPECT_GT(halves, 0) << "the fixture is about a half";
}

// Pearson r of two series of distances formed as differences of frequencies (counts over `den`), with the
// same spread, so that r is a fraction: their sum of products over their sum of squares. On a decimal half
// (1/16 and -1/16), it prints as exact arithmetic rounds it with the width pearson gives, though it comes
// out far more than its own ulps off the half; moved off the half by 1e-11 of the distances' size (1e-11
// over their spread, in r), it prints as exact arithmetic does.
TEST(PrintedHalvesCorrelation, PearsonROnAHalfPrintsAsExactArithmeticRoundsIt) {
  // Deviations with sums of squares 48 and a sum of products of 3: r = 1/16, or -1/16 with v negated.
  const int u[] = {-4, -3, -1, 2, 3, 3}, v[] = {-4, 3, 2, -1, -3, 3};
  const int n = 6;
  const struct {
    int den, a, b, a2, sign;
  } cases[] = {{7000, 6699, 2359, 6704, 1}, {7007, 6893, 3145, 6898, -1}};
  for (const auto& c : cases) {
    std::vector<double> x, y;
    std::vector<Q> xq, yq;
    Q mx, my;
    for (int i = 0; i < n; ++i) {
      const int xa = c.a + u[i], xb = c.b, ya = c.a2 + c.sign * v[i], yb = c.b + 1;
      x.push_back(static_cast<double>(xa) / c.den - static_cast<double>(xb) / c.den);
      y.push_back(static_cast<double>(ya) / c.den - static_cast<double>(yb) / c.den);
      xq.push_back(Q(xa - xb, c.den));
      yq.push_back(Q(ya - yb, c.den));
      mx = mx + Q(xa - xb, c.den * n);
      my = my + Q(ya - yb, c.den * n);
    }
    Q sxy, sxx, syy;
    for (int i = 0; i < n; ++i) {
      sxy = sxy + (xq[i] - mx) * (yq[i] - my);
      sxx = sxx + (xq[i] - mx) * (xq[i] - mx);
      syy = syy + (yq[i] - my) * (yq[i] - my);
    }
    ASSERT_TRUE(sxx.num == syy.num && sxx.den == syy.den) << "equal spreads make r a fraction";
    const Q r = sxy / sxx;
    ASSERT_TRUE(onAHalf(r, 3)) << c.den;
    const double half = static_cast<double>(r.num) / static_cast<double>(r.den);  // exact in binary

    double width = 0;
    const Cell computed = pearson(x, y, kFrequencyDistanceTerms, kFrequencyDistanceTerms, &width);
    ASSERT_TRUE(computed);
    // Off its half toward zero by more than the masks allow a value of its own ulps.
    EXPECT_LT(std::fabs(*computed), std::fabs(half) * (1 - kPrintedRoundingUlps * kUlp)) << c.den;
    EXPECT_EQ(masked(*computed, "0.000", '.', absoluteRounding(width)), exactText(r, 3)) << c.den;

    const double spread = std::sqrt(static_cast<double>(sxx.num) / static_cast<double>(sxx.den) / n);
    const double control = 1e-11 / spread;
    EXPECT_LT(width, control / 10) << "the width stays far below 1e-11 of the distances' size";
    const Q beside(c.sign, 1000000000);  // any fraction off the half, toward zero or away from it
    EXPECT_EQ(masked(half - c.sign * control, "0.000", '.', absoluteRounding(width)), exactText(r - beside, 3));
    EXPECT_EQ(masked(half + c.sign * control, "0.000", '.', absoluteRounding(width)), exactText(r + beside, 3));
  }
}

// The locus check's correlation of the Gregorius distances with space, on five populations of one locus of
// two alleles on a line: population p holds base + c[p] copies of allele 1 among `copies`, so the pairs'
// distances are |c[p] - c[q]| / copies, small differences of frequencies near 1/2, and the places' distances
// |g[p] - g[q]|. Exact r comes from those integers; on a decimal half (1/16, -1/16) it prints as exact
// arithmetic rounds it with the width the correlation keeps, though it comes out more than its own ulps off.
TEST(PrintedHalvesCorrelation, TheLocusCorrelationWithSpaceOnAHalf) {
  const struct {
    int c[5], g[5], base, copies;
  } cases[] = {{{0, 1, 2, 4, 7}, {0, 3, 6, 7, 5}, 78, 522}, {{0, 1, 7, 8, 10}, {0, 2, 4, 1, 3}, 466, 1068}};
  for (const auto& c : cases) {
    std::vector<testing::Population> pops;
    for (int p = 0; p < 5; ++p) {
      testing::Population pop;
      for (int k = 0; k + 1 < c.copies; k += 2) {
        const auto allele = [&](int copy) { return copy < c.base + c.c[p] ? 1 : 2; };
        pop.push_back({{allele(k), allele(k + 1)}});
      }
      pops.push_back(pop);
    }
    const auto [r, width] = testing::locusCorrelationOnALine(2, pops, std::vector<double>(c.g, c.g + 5));
    ASSERT_TRUE(r);

    // r squared in exact arithmetic, over the ten pairs; its root is a fraction here.
    Q sx, sy, sxy, sxx, syy;
    for (int p = 0; p < 5; ++p)
      for (int q = p + 1; q < 5; ++q) {
        const Q x(std::abs(c.c[p] - c.c[q])), y(std::abs(c.g[p] - c.g[q]));
        sx = sx + x, sy = sy + y, sxy = sxy + x * y, sxx = sxx + x * x, syy = syy + y * y;
      }
    const Q n(10), cov = n * sxy - sx * sy, r2 = cov * cov / ((n * sxx - sx * sx) * (n * syy - sy * sy));
    const auto root = [](Int v) {
      Int w = static_cast<Int>(std::sqrt(static_cast<double>(v)));
      while (w * w > v) --w;
      while ((w + 1) * (w + 1) <= v) ++w;
      return w;
    };
    const Int rn = root(r2.num), rd = root(r2.den);
    ASSERT_TRUE(rn * rn == r2.num && rd * rd == r2.den);
    const Q exact(cov.num < 0 ? -rn : rn, rd);
    ASSERT_TRUE(onAHalf(exact, 3));
    const double half = static_cast<double>(exact.num) / static_cast<double>(exact.den);  // exact in binary

    EXPECT_LT(std::fabs(*r), std::fabs(half) * (1 - kPrintedRoundingUlps * kUlp)) << c.copies;
    EXPECT_EQ(masked(*r, "0.000", '.', absoluteRounding(width)), exactText(exact, 3)) << c.copies;
    // The width stays far below 1e-11 of the distances' size, which moves r by 1e-11 over their spread.
    const Q varX = (n * sxx - sx * sx) / (n * n);
    const double spread = std::sqrt(static_cast<double>(varX.num) / static_cast<double>(varX.den)) / c.copies;
    EXPECT_LT(width, 1e-11 / spread / 10) << c.copies;
  }
}

// A value formed from terms of size S (Fis with He = 1/4: S = 4) that is a decimal half in exact arithmetic
// rounds up within the width its caller names, and as exact arithmetic does 1e-11 of S from the half.
TEST(PrintedHalvesNearControl, TheWidthOfTheTermsAndNotMore) {
  const double size = 4;
  const Rounding terms{2000, size};  // far more ulps than any statistic here names
  const double inside = 1500 * kUlp * size, control = 1e-11 * size;
  const struct {
    double half;
    const char* mask;
    const char *up, *down;
  } cases[] = {
      {0.0025, "0.000", "0.003", "0.002"},
      {-0.0075, "0.000", "-0.008", "-0.007"},
      {0.00625, "0.0000", "0.0063", "0.0062"},
      {-0.0005, "0.000", "-0.001", "0.000"},
      {0.0125, "0.000", "0.013", "0.012"},
  };
  for (const auto& c : cases) {
    const double towardZero = c.half > 0 ? -1 : 1;
    EXPECT_EQ(masked(c.half + towardZero * inside, c.mask, '.', terms), c.up) << c.half;
    EXPECT_EQ(masked(c.half + towardZero * control, c.mask, '.', terms), c.down) << c.half;
    EXPECT_EQ(masked(c.half - towardZero * control, c.mask, '.', terms), c.up) << c.half;
    // Without the terms, a value that far below its half in ulps of itself keeps its lower digit.
    EXPECT_EQ(masked(c.half + towardZero * inside, c.mask, '.'), c.down) << c.half;
  }
}

}  // namespace
}  // namespace kiwora
