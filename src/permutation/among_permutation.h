#pragma once
// The test among all populations: differentiation Dj, fixation Fst and standardised Fst, per locus and in
// total, of the observed populations against random reallocations of their individuals.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "base/cell.h"
#include "base/tolerance.h"
#include "model/genotypes.h"
#include "model/run_memory.h"
#include "base/table.h"

namespace kiwora {

// A permuted value beside what it may be off by, in absolute terms, for its printed digit (Dj and Fst are
// formed by cancellation of terms of size 1, and Fst divides by Ht). An undefined value is kept as a NaN of
// its own, so that the value with its width takes the 16 bytes an optional value took alone.
struct PermutedValue {
  double value;
  double width;

  static PermutedValue of(const Cell& v, double width);
  bool defined() const;
  Cell cell() const { return defined() ? Cell(value) : std::nullopt; }
};

// The permuted values of a run in one flat table, permutations 1..nPerm by column: no row is an
// allocation of its own.
class PermutedValues {
 public:
  PermutedValues() = default;
  PermutedValues(int nPerm, std::size_t columns);

  int nPerm() const { return nPerm_; }
  std::size_t columns() const { return columns_; }
  std::span<const PermutedValue> row(int perm) const {
    return {&entries_[(static_cast<std::size_t>(perm) - 1) * columns_], columns_};
  }
  // One permutation's row, as the columns functions give it; the row must have every column.
  void set(int perm, const std::vector<Cell>& values, const std::vector<double>& widths);
  std::vector<Cell> values(int perm) const;
  std::vector<double> widths(int perm) const;

 private:
  int nPerm_ = 0;
  std::size_t columns_ = 0;
  // Left uninitialised: the threads write every entry, each its own rows, so no page is touched before
  // its row is there.
  std::unique_ptr<PermutedValue[]> entries_;
};

struct AmongTestResult {
  std::vector<int> loci;  // the selected loci, ascending: the per-locus columns
  int nPerm = 0;
  // Columns: Dj of each locus, Dj total, Fst of each locus, Fst total, standardised Fst of each locus, its
  // total. Undefined where the statistic is.
  std::vector<Cell> observed;
  PermutedValues permuted;  // the same columns for permutations 1..nPerm
  // Share of the permutations (where the column is defined) at or below, and at or above, the observed
  // value; ties count on both sides. Undefined when the observed value is.
  std::vector<Cell> shareAtMost, shareAtLeast;
};

// The columns of one data set: allele frequencies, He, Dj and Fst over every population of `g` and the
// loci selected in locSel, with the functions of the analysis; `widths`, when given, receives what each
// value may be off by.
std::vector<Cell> amongColumns(GenotypeData& g, int maxAllele, const Vec1<int>& locSel, bool dominant,
                               std::vector<double>* widths = nullptr);

// A permuted value and the observed one of a column, each off by at most its width (amongColumns): equal
// in exact arithmetic, they lie within the sum of the two widths.
inline Rounding amongRounding(double permutedWidth, double observedWidth) {
  return absoluteRounding(permutedWidth + observedWidth);
}

// The rows a run keeps until the shares are counted: Dj, Fst and standardised Fst of every selected locus
// and in total, for the observed data and each permutation.
TableNeed amongTestTableNeed(int nPerm, int nSelLoci);

// Permutes the individuals of `g` (the selected populations only, as populations 1..n) nPerm times,
// spread over the cores; permutation k draws from its own stream of runSeed. `g` is only read.
// progress(perm) is called on the calling thread before each block of permutations with the number of
// its first permutation, and with nPerm at the end.
AmongTestResult Test_Among_Populations(const GenotypeData& g, int maxAllele, const Vec1<int>& locSel, int nPerm,
                                       bool dominant, std::uint64_t runSeed,
                                       const std::function<void(int perm)>& progress = {});

}  // namespace kiwora
