/*
 * Implements the shared report frame: a boxed section title, the header listing the selected
 * populations, and the PopulationRows builders. Everything goes through LineWriter, where tab sets
 * a column and nl ends a line. The row builders only return strings, and the caller places them at
 * its own column.
 */
#include "analysis/report_frame.h"

#include <cmath>

namespace kiwora {

void printSectionFrame(LineWriter& out, const std::string& title) {
  // The hash rows match the title's length, so a 30-character title gets rows of 30 '#'.
  const std::string hashes(title.size(), '#');
  out.nl();
  out.tab(4).text(hashes).nl();
  out.tab(4).text(title).nl();
  out.tab(4).text(hashes).nl();
  out.nl();
}

void printSelectionHeader(LineWriter& out, const AnalysisView& m) {
  const std::string hashes(38, '#');
  out.tab(4).text(hashes).nl();
  out.tab(4).text("###  List of Selected Populations  ###").nl();
  out.tab(4).text(hashes).nl();
  out.nl();
  out.tab(4).text("Name").tab(30).text("x-Pos").tab(50).text("y-Pos").nl();
  for (int p = 1; p <= m.ds.NPop; ++p) {
    // Only a PopSel value of exactly 1 counts as selected; any other value skips the population.
    if (m.sel.PopSel[static_cast<std::size_t>(p)] != 1) continue;
    out.tab(4).text(std::to_string(p) + ". " + m.ds.PopName[static_cast<std::size_t>(p)]);
    out.tab(30).num(m.ds.PopX[static_cast<std::size_t>(p)]);
    out.tab(50).num(m.ds.PopY[static_cast<std::size_t>(p)]).nl();
  }
  out.nl();
  out.tab(4).text(std::string(55, '_')).nl();
  out.nl();
  out.tab(1).text("Total number of loci    = " + std::to_string(m.ds.NLoci)).nl();
  out.tab(1).text("Number of selected loci = " + std::to_string(m.sel.countSelectedLoci())).nl();
  out.nl();
  out.nl();
  out.tab(1).text(m.options.coordinates() == Coordinates::Plane ? "Coordinates in m or km"
                                           : "Coordinates as longitude and latitude in decimal degrees")
      .nl();
  out.nl();
}

std::string PopulationRows::numberRow(const std::string& start, int a, int b) const {
  std::string s = start;
  // Blank counts of 5 and 4 give one- and two-digit indices the same 6-character column ("1" plus
  // 5 blanks, "10" plus 4). Index 100 takes 7.
  forSelected([&](int p) { s += std::to_string(p) + std::string(static_cast<std::size_t>(p <= 9 ? a : b), ' '); });
  return s;
}

std::string PopulationRows::dashRow(const std::string& start, int run) const {
  std::string s = start;
  forSelected([&](int) { s += std::string(static_cast<std::size_t>(run), '-'); });
  return s;
}

// Passes the row's decimal sign so every cell uses the writer's separator.
std::string PopulationRows::cellText(const Cell& v, const std::string& mask, Rounding terms) const {
  return maskedCell(v, mask, decimal, terms);
}

}  // namespace kiwora
