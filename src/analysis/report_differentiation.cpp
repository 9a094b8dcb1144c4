// Differentiation Dj (against all others and against the next neighbours), Fst and standardised Fst.
// With fewer than two selected populations these are undefined and print as dashes.
#include <string>

#include "analysis/report_frame.h"
#include "analysis/report_sections.h"
#include "stats/differentiation.h"

namespace kiwora {
namespace {

std::size_t u(int i) { return static_cast<std::size_t>(i); }

// " Pop" & i & "  " for each selected population.
std::string populationHeader(const PopulationRows& rows) {
  std::string s;
  rows.forSelected([&](int i) { s += " Pop" + std::to_string(i) + "  "; });
  return s;
}

// A label at column 1, then the text from column 15 (column 15 of the next line after a long label).
void labelled(LineWriter& out, const std::string& label, const std::string& text) {
  out.tab(1).text(label).tab(10).zone().text(text).nl();
}

bool differentiationDefined(const AnalysisView& m) { return m.sel.countSelectedPops() >= 2; }

Cell when(bool defined, double v) { return defined ? Cell{v} : Cell{}; }

// What every Dj of the report may be off by.
Rounding djTerms(const AnalysisView& m) { return djRounding(m.sel.NSelLoci, m.sel.countSelectedPops()); }

// What Fst or the standardised Fst of locus k may be off by; nothing where the run kept none.
Rounding atLocus(const Vec1<Rounding>& r, int k) { return u(k) < r.size() ? r[u(k)] : Rounding{}; }

// The complement is not the one of the paper, in either Dj section: a reader comparing values with it must know.
void printUnweightedComplement(LineWriter& out, const std::string& whose) {
  out.tab(4).text("Complement: unweighted mean of " + whose + " (Gregorius & Roberts weight them by size)").nl();
}

}  // namespace

void printDifferentiationDj(LineWriter& out, const AnalysisView& m) {
  printSectionFrame(out, "#####  GENETIC DIFFERENTIATION Dj (Gregorius & Roberts 1986) #####");
  printUnweightedComplement(out, "the other populations");
  out.nl();
  const PopulationRows rows{m, out.decimalSign()};
  const DifferentiationStats& d = m.diff;
  const bool defined = differentiationDefined(m);
  const char dec = out.decimalSign();
  const Rounding dj = djTerms(m);
  labelled(out, "Locus", populationHeader(rows) + " delta");
  forSelectedLoci(m, [&](int k) {
    labelled(out, m.ds.LocName[u(k)],
             rows.valueRow("", "0.0000", [&](int i) { return when(defined, d.DjLocPop(i, k)); }, dj) + " " +
                 maskedCell(when(defined, d.DjLoc[u(k)]), "0.0000", dec, dj));
  });
  out.nl();
  labelled(out, "GenePool", rows.valueRow("", "0.0000", [&](int i) { return when(defined, d.DjPop[u(i)]); }, dj));
  out.nl();
  out.tab(1).text("Delta_T = " + maskedCell(when(defined, d.DjTotal), "0.0000", dec, dj)).nl();
}

void printDjNeighbours(LineWriter& out, const AnalysisView& m, int nNeighbours) {
  printSectionFrame(out, "#####  GENETIC DIFFERENTIATION Dj for Next Neighbours #####");
  printUnweightedComplement(out, "the next neighbours");
  out.nl();
  const PopulationRows rows{m, out.decimalSign()};
  const DifferentiationStats& d = m.diff;
  out.tab(1).text("Number of populations as next neighbours = " + std::to_string(nNeighbours)).nl();
  out.nl();
  out.nl();
  const Rounding dj = djTerms(m);
  labelled(out, "Locus", populationHeader(rows));
  forSelectedLoci(m, [&](int k) {
    labelled(out, m.ds.LocName[u(k)], rows.valueRow("", "0.0000", [&](int i) { return d.DjNbLocPop(i, k); }, dj));
  });
  out.nl();
  labelled(out, "GenePool", rows.valueRow("", "0.0000", [&](int i) { return d.DjNbPop[u(i)]; }, dj));
  out.nl();
}

void printFixationFst(LineWriter& out, const AnalysisView& m) {
  printSectionFrame(out, "#####  GENETIC FIXATION Fst  #####");
  out.nl();
  const char dec = out.decimalSign();
  // Undefined with one selected population, and at a locus where fewer than two have data.
  const FixationRoundings& r = m.diff.FstRounding;
  forSelectedLoci(m, [&](int k) {
    labelled(out, m.ds.LocName[u(k)], maskedCell(m.diff.FstLoc[u(k)], "0.0000", dec, atLocus(r.loc, k)));
  });
  out.nl();
  out.tab(1).text("Fst_G = " + maskedCell(m.diff.FstTotal, "0.0000", dec, r.total)).nl();
}

void printStandardisedFst(LineWriter& out, const AnalysisView& m) {
  printSectionFrame(out, "#####  STANDARDISED GENETIC FIXATION Fst (Hedrick 2005) #####");
  out.nl();
  const char dec = out.decimalSign();
  const FixationRoundings& r = m.diff.FstRounding;
  forSelectedLoci(m, [&](int k) {
    labelled(out, m.ds.LocName[u(k)], maskedCell(m.diff.FstNLoc[u(k)], "0.0000", dec, atLocus(r.locN, k)));
  });
  out.nl();
  out.tab(1).text("Fst_Gn = " + maskedCell(m.diff.FstNTotal, "0.0000", dec, r.totalN)).nl();
}

}  // namespace kiwora
