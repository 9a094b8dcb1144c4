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
#include "stats/fixation.h"
#include "stats/population_copy.h"
#include "stats/variation_stats.h"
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
// Pearson's r of |x[p] - x[q]| against |y[p] - y[q]| over the ten pairs of five populations, in exact
// arithmetic: the sign of the covariance, r squared, and the variance of the x differences.
struct PairCorrelation {
  Q cov, r2, varX;
};
PairCorrelation exactPairCorrelation(const int (&xs)[5], const int (&ys)[5]) {
  Q sx, sy, sxy, sxx, syy;
  for (int p = 0; p < 5; ++p)
    for (int q = p + 1; q < 5; ++q) {
      const Q x(std::abs(xs[p] - xs[q])), y(std::abs(ys[p] - ys[q]));
      sx = sx + x, sy = sy + y, sxy = sxy + x * y, sxx = sxx + x * x, syy = syy + y * y;
    }
  const Q n(10), cov = n * sxy - sx * sy;
  return {cov, cov * cov / ((n * sxx - sx * sx) * (n * syy - sy * sy)), (n * sxx - sx * sx) / (n * n)};
}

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
    const auto [cov, r2, varX] = exactPairCorrelation(c.c, c.g);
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

// A mean is off by the mean of its terms' widths and its sum's own rounding, not by the widest term's:
// one locus (or population) of small He or Ht among a few makes a wide term, and a mean that lies a little
// more than its own rounding below a decimal half keeps its lower digit. Each fixture has a term of
// one heterozygote among 1000 copies (He or Ht about 0.001, a width near 1e-10); beside it, the same kind
// of mean exactly on a half still rounds up, and values 1e-11 of the terms' size off the half round as
// exact arithmetic does with the width the analysis keeps.

// The populations of loci given by the allele counts {ones, twos} of each population.
std::vector<Population> fromCountLoci(const std::vector<std::vector<std::vector<int>>>& loci) {
  std::vector<Population> pops(loci[0].size());
  for (const auto& locus : loci)
    for (std::size_t p = 0; p < pops.size(); ++p) pops[p].push_back(fromCounts(locus[p][0], locus[p][1]));
  return pops;
}

// The exact mean of a statistic over the loci, and of the size (1 + |value|) / H of each term.
struct ExactMean {
  Q value;
  double size = 0;
};

ExactMean exactMeanFst(const std::vector<Population>& pops) {
  ExactMean m;
  const std::size_t nLoci = pops[0].size();
  for (std::size_t l = 0; l < nLoci; ++l) {
    std::vector<std::vector<Int>> counts;
    for (const Population& p : pops) counts.push_back(allelesOf(p[l]));
    const Q fst = exactFst(counts);
    m.value = m.value + fst;
    // Ht from the pooled frequencies of both alleles.
    const auto share = [&](std::size_t a) {
      Q mean;
      for (const auto& c : counts) mean = mean + Q(c[a], (c[0] + c[1]) * static_cast<Int>(counts.size()));
      return static_cast<double>(mean.num) / static_cast<double>(mean.den);
    };
    const double ht = 1 - share(0) * share(0) - share(1) * share(1);
    m.size += (1 + std::fabs(static_cast<double>(fst.num) / static_cast<double>(fst.den))) / ht / static_cast<double>(nLoci);
  }
  m.value = m.value / Q(static_cast<Int>(nLoci));
  return m;
}

// The decimal half of `decimals` places nearest to q, as a fraction.
Q nearestHalf(Q q, int decimals) {
  Int scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const Q scaled = q * Q(scale);
  Int whole = scaled.num / scaled.den;  // toward zero
  if (scaled.num < 0) return Q(2 * whole - 1, 2 * scale);
  return Q(2 * whole + 1, 2 * scale);
}

double toDouble(Q q) { return static_cast<double>(q.num) / static_cast<double>(q.den); }

// q lies toward zero from its nearest half by less than `below` (a fraction), so it prints the lower digit.
bool justBelowAHalf(Q q, int decimals, Q below) {
  const Q half = nearestHalf(q, decimals);
  const Q gap = half.num < 0 ? q - half : half - q;
  return gap.num > 0 && (below - gap).num > 0;
}

// A rounding of the terms' size and the text either side of a half: half itself and 1e-11 of the size
// away from zero print the upper digit, 1e-11 of it toward zero the lower.
void expectControlsAround(Q half, double size, const char* mask, int decimals, Rounding r, const std::string& what) {
  const double h = toDouble(half), step = 1e-11 * size * (h < 0 ? -1 : 1);
  const Q beside(h < 0 ? -1 : 1, 1000000000);  // any fraction off the half by less than a digit
  EXPECT_LT(r.width(h, h), 1e-11 * size / 10) << what << ": the width stays far below 1e-11 of the terms";
  EXPECT_EQ(masked(h, mask, '.', r), exactText(half, decimals)) << what;
  EXPECT_EQ(masked(h - step, mask, '.', r), exactText(half - beside, decimals)) << what;
  EXPECT_EQ(masked(h + step, mask, '.', r), exactText(half + beside, decimals)) << what;
}

// Every population and locus of the fixture selected.
GenotypeView selectAll(GenotypeData& g, int maxAllele, Vec1<int>& popSel, Vec1<int>& locSel) {
  popSel = makeVec1<int>(g.nPop(), 1);
  popSel[0] = 0;
  locSel = makeVec1<int>(g.nLoci(), 1);
  locSel[0] = 0;
  return viewOfCopy(g, maxAllele, popSel, locSel);
}

TEST_F(PrintedHalves, FstGWithALocusOfSmallHtRoundsAsExactArithmeticDoes) {
  const struct {
    const char* name;
    std::vector<std::vector<std::vector<int>>> loci;  // [locus][population] = {ones, twos}
    bool onTheHalf;
  } cases[] = {
      // One heterozygote in 1000 copies against none: Fst 1/1999, Ht about 0.001. Fst_G lies 8.2e-11 below
      // 0.04495.
      {"Fst_G just below a half", {{{1, 999}, {0, 1000}}, {{11, 9}, {13, 7}}, {{34, 60}, {67, 27}}}, false},
      // Two copies in 626 against none: Fst 1/625, Ht about 0.003. Fst_G 3719/20000.
      {"Fst_G on a half", {{{2, 624}, {0, 626}}, {{0, 10}, {4, 6}}, {{3, 23}, {17, 9}}}, true},
  };
  for (const auto& c : cases) {
    const std::vector<Population> pops = fromCountLoci(c.loci);
    const ExactMean exact = exactMeanFst(pops);
    if (c.onTheHalf) ASSERT_TRUE(onAHalf(exact.value, 4)) << c.name;
    else ASSERT_TRUE(justBelowAHalf(exact.value, 4, Q(1, 10000000000))) << c.name << ": the fixture is just below a half";

    const std::string out = analyse(pops, "tick Check13");
    const std::size_t fst = out.find("GENETIC FIXATION Fst  #####");
    ASSERT_NE(fst, std::string::npos) << c.name;
    EXPECT_EQ(lineStarting(out, "Fst_G = ", fst), "Fst_G = " + exactText(exact.value, 4)) << c.name;

    // The test among all populations keeps the same width for Fst_G (the permuted ones as the observed).
    GenotypeData g = genotypesOf(pops);
    std::vector<double> widths;
    const Vec1<int> locSel = makeVec1<int>(static_cast<int>(c.loci.size()), 1);
    const std::vector<Cell> columns = amongColumns(g, largestAllele(pops), locSel, false, &widths);
    const std::size_t total = 2 * c.loci.size() + 1;  // Dj of each locus, Dj_T, Fst of each locus, Fst_G
    ASSERT_TRUE(columns[total]) << c.name;
    EXPECT_EQ(masked(*columns[total], "0.0000", '.', absoluteRounding(widths[total])), exactText(exact.value, 4)) << c.name;

    // The analysis's own rounding of Fst_G, about the half.
    Vec1<int> popSel, sel;
    const GenotypeView v = selectAll(g, largestAllele(pops), popSel, sel);
    AlleleStats a;
    Calc_Allele_Freq(v, false, a);
    VariationStats var;
    Calc_Heterozygosity(v, a, var);
    DifferentiationStats d;
    ASSERT_TRUE(Calc_Fst(v, a.AlleleFreq, var.He, d.FstLoc, d.FstTotal, d.FstNLoc, d.FstNTotal, &a.PresentCodes,
                         &d.FstRounding));
    expectControlsAround(nearestHalf(exact.value, 4), exact.size, "0.0000", 4, d.FstRounding.total, c.name);
  }
}

// One heterozygote among 1000 individuals homozygous for the other allele: Fis -1/1999 at He about 0.001.
const Locus kFisOfSmallHe = {{1, 2, 1}, {2, 2, 999}};

// The exact mean Fis of the loci of one population, and of the size (1 + |Fis|) / He of each term.
ExactMean exactMeanFis(const Population& pop) {
  ExactMean m;
  for (const Locus& l : pop) {
    const Q fis = exactFis(l);
    m.value = m.value + fis;
    const std::vector<Int> c = allelesOf(l);
    const double p = static_cast<double>(c[0]) / static_cast<double>(c[0] + c[1]);
    m.size += (1 + std::fabs(toDouble(fis))) / (2 * p * (1 - p)) / static_cast<double>(pop.size());
  }
  m.value = m.value / Q(static_cast<Int>(pop.size()));
  return m;
}

TEST_F(PrintedHalves, MeanFisWithALocusOfSmallHeRoundsAsExactArithmeticDoes) {
  const struct {
    const char* name;
    Population pop;
    bool onTheHalf;
  } cases[] = {
      // 4.1e-11 below 0.00985.
      {"mean Fis just below a half", {kFisOfSmallHe, {{1, 1, 10}, {1, 2, 37}, {2, 2, 15}}, {{1, 1, 17}, {1, 2, 23}, {2, 2, 20}}}, false},
      // One heterozygote among 313 individuals (Fis -1/625, He about 0.003); the mean -12169/20000.
      {"mean Fis on a half", {{{1, 2, 1}, {2, 2, 312}}, {{1, 2, 98}, {2, 2, 1}}, {{1, 2, 54}, {2, 2, 5}}}, true},
  };
  for (const auto& c : cases) {
    const ExactMean exact = exactMeanFis(c.pop);
    if (c.onTheHalf) ASSERT_TRUE(onAHalf(exact.value, 4)) << c.name;
    else ASSERT_TRUE(justBelowAHalf(exact.value, 4, Q(1, 10000000000))) << c.name << ": the fixture is just below a half";

    const std::string out = analyse({c.pop}, "tick Check8");
    const std::size_t het = out.find("HETEROZYGOSITY");
    ASSERT_NE(het, std::string::npos) << c.name;
    // The summary's four places.
    EXPECT_EQ(trimmed(lineStarting(out, "     1 ", het).substr(39)), exactText(exact.value, 4)) << c.name;

    GenotypeData g = genotypesOf({c.pop});
    Vec1<int> popSel, locSel;
    const GenotypeView v = selectAll(g, largestAllele({c.pop}), popSel, locSel);
    AlleleStats a;
    Calc_Allele_Freq(v, false, a);
    VariationStats var;
    Calc_Heterozygosity(v, a, var);
    expectControlsAround(nearestHalf(exact.value, 4), exact.size, "0.0000", 4, meanFisRounding(var, 1), c.name);
  }
}

// The mean Fis of each population over its loci (the heterozygosity section's three places) and of each
// locus over the populations (the locus check): three populations whose loci hold the same three
// genotype tables in turn, one of them of small He, so every mean is -0.0135 + 4.6e-11.
TEST_F(PrintedHalves, MeanFisOverLociAndOverPopulationsJustBelowAHalf) {
  const Locus a = {{1, 1, 18}, {1, 2, 34}, {2, 2, 42}}, b = {{1, 1, 3}, {1, 2, 21}, {2, 2, 11}};
  const std::vector<Population> pops = {{kFisOfSmallHe, a, b}, {a, b, kFisOfSmallHe}, {b, kFisOfSmallHe, a}};
  const Q mean = exactMeanFis(pops[0]).value;
  ASSERT_TRUE(justBelowAHalf(mean, 3, Q(1, 10000000000))) << "the fixture is just below a half";

  const std::string out = analyse(pops, "tick Check8\ntick Check21");
  const std::size_t het = out.find("HETEROZYGOSITY");
  ASSERT_NE(het, std::string::npos);
  for (std::size_t from = het, p = 0; p < pops.size(); ++p) {
    from = out.find("Population = ", from + 1);
    const std::string meanRow = lineStarting(out, "    Mean", from);
    ASSERT_GE(meanRow.size(), 58u) << meanRow;
    EXPECT_EQ(trimmed(meanRow.substr(57)), exactText(mean, 3)) << "population " << p + 1 << ": " << meanRow;
  }
  const std::size_t check = out.find("RESULTS QUALITY CHECK LOCI");
  ASSERT_NE(check, std::string::npos);
  for (int l = 1; l <= 3; ++l) {
    const std::string row = lineStarting(out, " " + std::to_string(l) + " ", check);
    ASSERT_GE(row.size(), 68u) << row;
    EXPECT_EQ(trimmed(row.substr(49, 20)), exactText(mean, 3)) << "locus " << l << ": " << row;
  }
}

// The locus check's correlation of the Gregorius distances with space, a locus of two alleles on five
// populations on a line (as TheLocusCorrelationWithSpaceOnAHalf): population p holds 1000 + c[p] copies of
// allele 1 among 4000. Exact r lies 5.1e-11 toward zero from -0.3145, more than the distances of two
// alleles may move it, though less than a hundred alleles' frequency terms would.
TEST_F(PrintedHalves, TheLocusCorrelationJustBelowAHalf) {
  const int cs[5] = {0, 1, 4, 12, 8}, gs[5] = {0, 10, 4, 5, 11}, base = 1000, copies = 4000;
  // r squared in exact arithmetic, over the ten pairs.
  const auto [cov, r2, varX] = exactPairCorrelation(cs, gs);
  const Q half(-629, 2000), beside(-1, 1000000000);
  // |r| below the half's size, and above it less 1e-9: r prints as any value in between.
  ASSERT_LT(cov.num, 0);
  ASSERT_LT((r2 - half * half).num, 0);
  ASSERT_GT((r2 - (half - beside) * (half - beside)).num, 0);
  const std::string expected = exactText(half - beside, 3);

  std::string data = "Line\n5,1,2\nL1\n";
  std::vector<testing::Population> pops;
  for (int p = 0; p < 5; ++p) {
    data += (p ? "\nP" : "P") + std::to_string(p + 1) + "," + std::to_string(gs[p]) + ",0\n";
    testing::Population pop;
    const auto allele = [&](int copy) { return copy < base + cs[p] ? 1 : 2; };
    for (int k = 0; k + 1 < copies; k += 2) {
      data += std::to_string(allele(k)) + "," + std::to_string(allele(k + 1)) + "\n";
      pop.push_back({{allele(k), allele(k + 1)}});
    }
    pops.push_back(pop);
  }
  dir.write("data.txt", data + "END\n");
  run("file data.txt\nmenu OpenPopGen\nmenu Diploid\ntick Check21\ntick Check22\nclick Command1\nexpect-window frmStart");
  const std::string out = readFile(dir.file("data-out.txt"));
  const std::size_t check = out.find("RESULTS QUALITY CHECK LOCI");
  ASSERT_NE(check, std::string::npos);
  const std::string row = lineStarting(out, " 1 ", check);
  ASSERT_GE(row.size(), 130u) << row;
  EXPECT_EQ(trimmed(row.substr(129)), expected) << row;

  // The width the correlation keeps, about the half: 1e-11 of the distances' size moves r by 1e-11 over
  // their spread.
  const auto [r, width] = testing::locusCorrelationOnALine(2, pops, std::vector<double>(gs, gs + 5));
  ASSERT_TRUE(r);
  EXPECT_EQ(masked(*r, "0.000", '.', absoluteRounding(width)), expected);
  const double spread = std::sqrt(toDouble(varX)) / copies;
  expectControlsAround(half, 1 / spread, "0.000", 3, absoluteRounding(width), "r_DG_SD");
}

// The two-locus table's r_DG_DG: the Gregorius distances of two loci of two alleles over the pairs of five
// populations, each holding 1000 + a[p] copies of allele 1 among 4000 at locus A and 1000 + b[p] at B.
// Exact r lies 3.4e-11 toward zero from -0.3365, more than distances of two alleles may move it.
TEST_F(PrintedHalves, TheTwoLocusCorrelationJustBelowAHalf) {
  const int as[5] = {0, 4, 39, 3, 32}, bs[5] = {0, 39, 12, 10, 19}, base = 1000, copies = 4000;
  const auto [cov, r2, varX] = exactPairCorrelation(as, bs);
  const Q half(-673, 2000), beside(-1, 1000000000);
  ASSERT_LT(cov.num, 0);
  ASSERT_LT((r2 - half * half).num, 0);
  ASSERT_GT((r2 - (half - beside) * (half - beside)).num, 0);

  std::string data = "Two loci\n5,2,2\nA\nB\n";
  for (int p = 0; p < 5; ++p) {
    data += (p ? "\nP" : "P") + std::to_string(p + 1) + ",0,0\n";
    const auto allele = [&](int copy, int extra) { return std::to_string(copy < base + extra ? 1 : 2); };
    for (int k = 0; k + 1 < copies; k += 2)
      data += allele(k, as[p]) + "," + allele(k + 1, as[p]) + "," + allele(k, bs[p]) + "," + allele(k + 1, bs[p]) + "\n";
  }
  dir.write("data.txt", data + "END\n");
  // The loci differ little: the least Dj of the loci taken goes down to let them in.
  run("file data.txt\nmenu OpenPopGen\nmenu Diploid\ntick Check25\ntype Text6 0.0001\nleave Text6\nclick Command1\n"
      "expect-window frmStart");
  const std::string out = readFile(dir.file("data-out.txt"));
  const std::size_t section = out.find("Two-Loci-Analysis");
  ASSERT_NE(section, std::string::npos);
  const std::string row = lineStarting(out, "A ", section);
  ASSERT_GE(row.size(), 120u) << row;
  EXPECT_EQ(trimmed(row.substr(119)), exactText(half - beside, 3)) << row;
}

}  // namespace
}  // namespace kiwora
