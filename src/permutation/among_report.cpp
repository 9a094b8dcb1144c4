#include "permutation/among_report.h"

#include <string>

#include "base/number_format.h"

namespace kiwora {
namespace {

// `widths`: what each value may be off by (none for shares of counts).
void valueRow(LineWriter& out, const std::string& start, const std::vector<Cell>& values, const std::string& mask,
              const std::vector<double>& widths = {}) {
  std::string s = start;
  for (std::size_t c = 0; c < values.size(); ++c)
    s += ";" + maskedOr(values[c], mask, out.decimalSign(), "-",
                        c < widths.size() ? absoluteRounding(widths[c]) : Rounding{});
  out.text(s).nl();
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
    for (int l : r.loci) head += std::string(", ") + g.locus + "(" + locName[static_cast<std::size_t>(l)] + ")";
    head += std::string(", ") + g.total;
  }
  out.text(head).nl();
  for (int k = 1; k <= r.nPerm; ++k) {
    const auto ku = static_cast<std::size_t>(k);
    const std::vector<double> none;
    valueRow(out, std::to_string(k), r.permuted[ku], "0.0000", ku < r.permutedWidth.size() ? r.permutedWidth[ku] : none);
  }
  out.nl();
  valueRow(out, "P<O", r.shareAtMost, "0.000");
  out.nl();
  valueRow(out, "P>O", r.shareAtLeast, "0.000");
}

}  // namespace kiwora
