#pragma once
// Variation within populations: genotype counts, diversity v, evenness, heterozygosity and Fis, degree of
// heterozygosity, polymorphic loci. Each procedure sizes and fills only its own tables of the record, so a
// caller (a permutation test, say) may pass a record of its own.
#include "base/cell.h"
#include "base/table.h"
#include "base/tolerance.h"
#include "stats/allele_stats.h"
#include "stats/genotype_view.h"

namespace kiwora {

struct VariationStats {
  // Count_Single_Locus_Genotypes
  Table2<int> NGenotypesLoc;  // (population, locus): distinct unordered genotypes of typed individuals
  Vec1<int> NGenotypesPop;    // (population): their sum over the selected loci
  // Calc_Diversity_V
  Table2<Cell> DiversityV;    // (population, locus)
  Vec1<Cell> DiversityVMean;  // (population): mean over the loci where v is defined
  // Calc_Evenness
  Table2<Cell> Evenness;
  Vec1<Cell> EvennessMean;
  // Calc_Heterozygosity
  Table2<int> NIdentLoc;      // (population, locus): individuals with both alleles present
  Table2<Cell> Ho, He, Fis;
  Vec1<Cell> HoMean, HeMean, FisMean;
  // Calc_Degree_Heterozygosity
  Vec1<int> NIdentAll;        // (population): individuals typed at every selected locus
  Table2<Cell> HetDegreeDist; // (population, class 1..nSelLoci+1): share with class-1 heterozygous loci
  // Calc_Percent_Polymorphic
  Vec1<Cell> PercentPolymorphic;
};

// Fis = (He - Ho) / He: the difference is off by the frequency terms of its locus in ulps of 1, and the
// quotient by that over He. A mean sums such quotients over `terms` loci (or populations); the smallest
// He of those taken bounds them all.
inline Rounding fisRounding(double terms, double smallestHe) {
  return ofSums(terms, kFrequencyTermUlps, smallestHe > 0 ? 1 / smallestHe : 1);
}

// What these values may be off by, for the decisions and printed digits that hang on them. He is one minus
// a sum of squared frequencies, off by the frequency terms of its locus in ulps of 1 (not of He).
inline constexpr Rounding kHeRounding = ofSums(1, kFrequencyTermUlps, 1);
// Fis = (He - Ho) / He: the difference is off by He's rounding and an ulp of 1 for Ho and the
// subtraction; the quotient divides that by He and adds He's own error times |Fis| / He. So Fis is off by
// at most kHeRounding.ulps + 1 ulps of (1 + |Fis|) / He. Where He vanishes Fis is 0 exactly.
Rounding locusFisRounding(double fis, double he);
// The mean Fis of population p: a sum of signed such values over the loci with He (only these add more
// than an exact 0) divided by their number.
Rounding meanFisRounding(const VariationStats& v, int p);
// A mean over the loci at which t(p, .) is defined of values each off by the frequency terms of its locus
// in ulps of 1 (He, evenness): an ulp of 1 more per locus.
Rounding frequencyMeanRounding(const Table2<Cell>& t, int p);

void Count_Single_Locus_Genotypes(const GenotypeView& g, VariationStats& out);
void Calc_Diversity_V(const GenotypeView& g, const AlleleStats& a, VariationStats& out);
void Calc_Evenness(const GenotypeView& g, const AlleleStats& a, VariationStats& out);
void Calc_Heterozygosity(const GenotypeReader& g, const AlleleStats& a, VariationStats& out);
void Calc_Degree_Heterozygosity(const GenotypeView& g, VariationStats& out);
void Calc_Percent_Polymorphic(const GenotypeView& g, const AlleleStats& a, VariationStats& out);

}  // namespace kiwora
