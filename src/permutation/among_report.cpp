/*
 * Writes the report of the test among populations: a banner, a header naming Dj, Fst and Fst_N for
 * each tested locus with each group's total, one row per permutation, then rows of shares.
 * valueRow builds every data row. It joins a label and one cell per column through maskedOr, which
 * prints "-" for an undefined value and allows each cell its own rounding margin.
 */
#include "permutation/among_report.h"

#include <string>

#include "base/number_format.h"

namespace kiwora {
namespace {

// value(c) and rounding(c) give column c's value and what it may be off by.
template <class Value, class Width>
void valueRow(LineWriter& out, const std::string& start, std::size_t columns, const std::string& mask, Value value,
              Width rounding) {
  std::string s = start;
  // Each column adds ";" and its text after the label, so a row of three columns reads
  // label;a;b;c.
  for (std::size_t c = 0; c < columns; ++c) s += ";" + maskedOr(value(c), mask, out.decimalSign(), "-", rounding(c));
  out.text(s).nl();
}

// Shares of counts: exact.
void shareRow(LineWriter& out, const std::string& start, const std::vector<Cell>& shares) {
  // Rounding{} adds no margin, since a share of counts is taken as exact.
  valueRow(out, start, shares.size(), "0.000", [&](std::size_t c) { return shares[c]; }, [](std::size_t) { return Rounding{}; });
}

}  // namespace

void printAmongTestReport(LineWriter& out, const AmongTestResult& r, const Vec1<std::string>& locName) {
  const std::string hashes(37, '#');
  out.nl();
  out.tab(4).text(hashes).nl();
  out.tab(4).text("#####  Results of Permutations  #####").nl();
  out.tab(4).text(hashes).nl();
  out.nl();

  std::string head = "Per";
  const struct {
    const char* locus;
    const char* total;
  } groups[] = {{"Dj", "Dj_T"}, {"Fst", "Fst_G"}, {"Fst_N", "Fst_GN"}};
  for (const auto& g : groups) {
    // Loci follow r.loci's order, then the group's total: loci 2 and 5 give ", Dj(name2),
    // Dj(name5), Dj_T" before the Fst group starts.
    for (int l : r.loci) head += std::string(", ") + g.locus + "(" + locName[static_cast<std::size_t>(l)] + ")";
    head += std::string(", ") + g.total;
  }
  out.text(head).nl();
  // Rows run from 1 to nPerm, labelled by k, and each cell's margin comes from that permuted
  // value's own width.
  for (int k = 1; k <= r.permuted.nPerm(); ++k) {
    const std::span<const PermutedValue> row = r.permuted.row(k);
    valueRow(out, std::to_string(k), row.size(), "0.0000", [&](std::size_t c) { return row[c].cell(); },
             [&](std::size_t c) { return absoluteRounding(row[c].width); });
  }
  out.nl();
  shareRow(out, "P<O", r.shareAtMost);
  out.nl();
  shareRow(out, "P>O", r.shareAtLeast);
}

}  // namespace kiwora
