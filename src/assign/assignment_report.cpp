/*
 * Writes the assignment report's text through a LineWriter: the header block naming the input
 * files, the reference populations, the test groups and each group's missing-data share per
 * selected locus, then the method block with the selected loci and the parameters, then the score
 * tables. Every per-group table goes through one private routine, table, which prints a heading of
 * population numbers and then one row per test group, built cell by cell by a callback. Numeric
 * cells come from masked, given a rounding width so that a value lying that close to a half of its
 * last place prints as that half. assignHeaderIdentity gives the text a run compares to decide
 * whether the header block is printed again.
 */
#include "assign/assignment_report.h"

#include <array>
#include <cmath>
#include <iterator>
#include <string>

#include "base/tolerance.h"

namespace kiwora {

// Bi-parental breaks out of the switch to the shared return below, so any value that is neither
// maternal nor paternal also reads "bi-parentally inherited".
const char* inheritanceText(Inheritance mode) {
  switch (mode) {
    case Inheritance::Maternal: return "maternally inherited";
    case Inheritance::Paternal: return "paternally inherited";
    case Inheritance::BiParental: break;
  }
  return "bi-parentally inherited";
}

namespace {

// Each line starts at column 4 and ends its own line.
void frame(LineWriter& out, std::initializer_list<const char*> lines) {
  for (const char* l : lines) out.tab(4).text(l).nl();
}

std::string rule(std::size_t n, char c) { return std::string(n, c); }

// " P(1)  P(2)  ...": each number followed by the gap, which closes its bracket.
std::string populationHeading(int nPop, const std::string& gap) {
  // For nPop = 2 and gap ")  " the text is "  P(1)   P(2)  ": the leading blank plus " P(1)  " and
  // " P(2)  ".
  std::string s = " ";
  for (int p = 1; p <= nPop; ++p) s += " P(" + std::to_string(p) + gap;
  return s;
}

// A cell "  0.000", or the same width ending in "-" when undefined.
std::string cell(const Cell& v, char dec) {
  // Seven characters, the width of the two blanks plus "0.000", so an undefined cell keeps its
  // column aligned.
  if (!v) return "      -";
  return "  " + masked(*v, "0.000", dec);
}

// A "0.000" cell of a value off by at most `width` (the rounding of the terms it was formed from, which may
// be far more than ulps of the value): a value that near a half of its last place prints as that half.
std::string cell(const Cell& v, char dec, double width) {
  // An undefined value falls through to the plain overload, so both print the same dash.
  if (!v) return cell(v, dec);
  return "  " + masked(*v, "0.000", dec, absoluteRounding(width));
}

// A -log10 cell: the score with two decimals, preceded by four, three or two blanks by its printed size.
std::string likelihoodCell(const Cell& v, char dec, double width) {
  if (!v) return "       -";
  const std::string text = masked(*v, "0.00", dec, absoluteRounding(width));
  // The cell is eight wide for scores up to "999.99": "3.25" gets four blanks, "12.50" three,
  // "123.45" two, matching the eight-character dash; a longer text widens its cell.
  const std::string blanks = text.size() <= 4 ? "    " : text.size() == 5 ? "   " : "  ";
  return blanks + text;
}

// The heading and every row's cells start at `column`; populations run 1..NPop and groups
// 1..NTestGr, and a group whose GrTyped is not 1 gets kNotTypedNote after its cells.
template <class CellText>
void table(LineWriter& out, const AssignmentData& m, const AssignmentResults& r, int column, const std::string& gap,
           CellText&& cellText) {
  out.tab(column).text(populationHeading(m.ds.NPop, gap)).nl();
  out.nl();
  for (int g = 1; g <= m.test.NTestGr; ++g) {
    std::string row;
    for (int p = 1; p <= m.ds.NPop; ++p) row += cellText(g, p);
    if (r.GrTyped[static_cast<std::size_t>(g)] != 1) row += kNotTypedNote;
    out.tab(1).text(m.test.TestGrName[static_cast<std::size_t>(g)]).tab(column).text(row).nl();
  }
}

}  // namespace

// Names and sizes joined by newlines and tabs, so renaming either file, any population or group,
// or changing a population's size changes the text.
std::string assignHeaderIdentity(const AssignmentData& m) {
  std::string s = m.ds.RefFileName + '\n' + m.ds.TestFileName + '\n';
  for (int p = 1; p <= m.ds.NPop; ++p)
    s += m.ds.PopName[static_cast<std::size_t>(p)] + '\t' + std::to_string(m.ds.NInd[static_cast<std::size_t>(p)]) + '\n';
  for (int g = 1; g <= m.test.NTestGr; ++g) s += m.test.TestGrName[static_cast<std::size_t>(g)] + '\n';
  return s;
}

void writeReferencePopulationList(LineWriter& out, const AssignmentData& m) {
  const DataSet& ds = m.ds;
  out.tab(4).text(rule(39, '#')).nl();
  out.tab(4).text("###  List of Reference Populations  ###").nl();
  out.tab(4).text(rule(39, '#')).nl();
  out.nl();
  for (int p = 1; p <= ds.NPop; ++p) {
    const auto pu = static_cast<std::size_t>(p);
    // The population's number and name at column 4, its size at column 30.
    out.tab(4).text(std::to_string(p) + ". " + ds.PopName[pu]).tab(30).text("/ N= " + std::to_string(ds.NInd[pu])).nl();
  }
}

void writeAssignHeader(LineWriter& out, const AssignmentData& m, const std::string& date) {
  const DataSet& ds = m.ds;
  const TestGroups& t = m.test;
  out.nl();
  out.tab(4).text("Date:  " + date).nl();
  out.tab(4).text("File with reference populations:  " + ds.RefFileName).nl();
  out.tab(4).text("File with control groups       :  " + ds.TestFileName).nl();
  out.nl();
  writeReferencePopulationList(out, m);
  out.nl();
  out.tab(4).text(rule(55, '_')).nl();
  out.nl();
  frame(out, {"#############################", "###  List of Test Groups  ###", "#############################"});
  out.nl();
  // Test groups are numbered from 1 in file order.
  for (int g = 1; g <= t.NTestGr; ++g) out.tab(4).text(std::to_string(g) + ". " + t.TestGrName[static_cast<std::size_t>(g)]).nl();
  out.nl();
  out.tab(4).text(rule(55, '_')).nl();
  out.nl();
  out.tab(4).text(rule(58, '#')).nl();
  out.tab(4).text("###     Proportion of missing data in the groups       ###").nl();
  out.tab(4).text(rule(58, '#')).nl();
  out.nl();
  // Only selected loci get a heading, and the row below filters by the same LocSel test, so each
  // missing-data share sits under its locus label.
  std::string heading = " ";
  for (int l = 1; l <= ds.NLoci; ++l)
    if (m.sel.LocSel[static_cast<std::size_t>(l)] == 1) heading += " L(" + std::to_string(l) + ")  ";
  out.tab(1).text("Name Gr").tab(20).text("N ").zone().tab(30).text(heading).nl();
  out.nl();
  for (int g = 1; g <= t.NTestGr; ++g) {
    const auto gu = static_cast<std::size_t>(g);
    std::string row;
    for (int l = 1; l <= ds.NLoci; ++l)
      if (m.sel.LocSel[static_cast<std::size_t>(l)] == 1) row += "  " + masked(t.TestMissProp(g, l), "0.000", out.decimalSign());
    out.tab(1).text(t.TestGrName[gu]).tab(20).num(t.NTestInd[gu]).zone().tab(30).text(row).nl();
  }
  out.nl();
  out.nl();
}

void writeAssignMethodBlock(LineWriter& out, const AssignmentData& m, const AssignmentOptions& opt) {
  out.nl();
  // The last branch takes every method other than Bayesian and frequency, and its fifth line tells
  // the allele basis from the genotype basis by GDOnAlleles alone.
  if (opt.method() == AssignMethod::Bayesian) {
    frame(out, {"########################################################",
                "###     Results of group Assignment/Exlusion         ###",
                "###   Bayesian method (Rannala & Mountain 1997)      ###",
                "########################################################"});
  } else if (opt.method() == AssignMethod::Frequency) {
    frame(out, {"######################################################",
                "###     Results of group Assignment/Exclusion      ###",
                "###    Frequency method (Paetkau et al. 1995)      ###",
                "######################################################"});
  } else {
    frame(out, {"########################################################",
                "###      Results of group Assignment/Exlusion        ###",
                "###        Genetic distance (Gregorius 1974)         ###",
                opt.GDOnAlleles == 1 ? "###       - based on frequencies of alleles -        ###"
                                     : "### -based on frequencies of single locus genotypes- ###",
                "########################################################"});
  }
  out.nl();
  out.nl();
  out.tab(1).text("Selected loci").nl();
  out.tab(1).text("-------------").nl();
  for (int l = 1; l <= m.ds.NLoci; ++l) {
    const auto lu = static_cast<std::size_t>(l);
    if (m.sel.LocSel[lu] != 1) continue;
    out.tab(1).text(m.ds.LocName[lu]).zone().tab(15).text(inheritanceText(m.sel.inheritance(l))).nl();
  }
  out.nl();
  const char dec = out.decimalSign();
  // The weights are printed only when a genetic-distance basis flag is set.
  if (opt.GDOnGenotypes == 1 || opt.GDOnAlleles == 1) {
    out.nl();
    out.tab(1).text("Weigt probabilities for bi-parental loci = " + plainNumber(opt.WeightBip, dec)).nl();
    out.tab(1).text("Weigt probabilities for maternal loci    = " + plainNumber(opt.WeightMat, dec)).nl();
    out.nl();
  }
  out.nl();
  out.tab(1).text("Parameters for the assignment test").nl();
  out.tab(1).text(rule(43, '-')).nl();
  out.nl();
  // The frequency for missing alleles is printed only under the frequency method.
  if (opt.method() == AssignMethod::Frequency) out.tab(1).text("Frequency for missing alleles = " + plainNumber(opt.MinFreqMiss, dec)).nl();
  out.nl();
  out.tab(1).text("Number of simulated groups    = " + std::to_string(opt.NSimGroups)).nl();
  out.nl();
  // The lines that name each generator, in the order of kSimGenerators (looked up by positionOf).
  static const std::array<const char*, 2> generatorLines[] = {
      {"Genotypes generated according to allele frequencies", "   (corrected by F-values and 99% CI of alleles)"},
      {"Genotypes generated with multilocus haplotypes of reference pop", nullptr},
      {"Genotypes generated with single locus genotypes of reference pop", nullptr},
      {"Genotypes generated with alleles of reference pop", nullptr},
      {"Genotypes generated with alleles + haplotypes of reference pop", nullptr},
  };
  // Each generator in kSimGenerators has its pair of lines; a null second line is skipped below.
  static_assert(std::size(generatorLines) == std::size(kSimGenerators));
  // An unset generator prints no line, and positionOf is never asked for it.
  if (opt.generator() != SimGenerator::Unset)
    for (const char* line : generatorLines[positionOf(opt.generator())])
      if (line) out.tab(1).text(line).nl();
  out.nl();
  out.tab(1).text(rule(67, '-')).nl();
  out.nl();
  out.nl();
}

void writeAssignScoreTables(LineWriter& out, const AssignmentData& m, const AssignmentOptions& opt, const AssignmentResults& r) {
  const char dec = out.decimalSign();
  // What the scores were formed from sets the width of every printed digit: a distance and a similarity
  // are off by the scores' width w, a probability 1 / sum over q of 10^(s_p - s_q) by 2 w ln 10 of itself
  // (and an ulp of itself per population for the powers and their sum).
  const auto width = [&](int g) {
    const auto gu = static_cast<std::size_t>(g);
    return gu < r.GrScoreWidth.size() ? r.GrScoreWidth[gu] : 0.0;
  };
  const auto score = [&](int g, int p) { return cell(r.GrScore(g, p), dec, width(g)); };
  // Under the genetic distance the distances and the similarities are the only tables, hence the
  // early return; the other methods print likelihoods and probabilities instead.
  if (opt.method() == AssignMethod::GeneticDistance) {
    const auto prob = [&](int g, int p) { return cell(r.GrProb(g, p), dec, width(g)); };
    out.nl();
    frame(out, {"###########################", "#### Genetic Distances ####", "###########################"});
    out.nl();
    table(out, m, r, 20, ")  ", score);
    out.nl();
    frame(out, {"#######################", "#### Similarities  ####", "#######################"});
    out.nl();
    table(out, m, r, 20, ")  ", prob);
    return;
  }
  frame(out, {"#########################################", "####   -log10(genotype likelihood)   ####",
              "#########################################"});
  out.nl();
  // observedScore adds the group's best score back, so this table shows each population's own
  // -log10 likelihood rather than the score relative to the best.
  table(out, m, r, 15, ")   ", [&](int g, int p) { return likelihoodCell(r.observedScore(g, p), dec, width(g)); });
  out.nl();
  frame(out, {"#################", "#### SCORES  ####", "#################"});
  out.nl();
  const double ln10 = std::log(10.0);
  table(out, m, r, 20, ")  ", [&](int g, int p) {
    const Cell& v = r.GrProb(g, p);
    // With width 0.001 and a probability of 0.5, 2 ln 10 × 0.001 ≈ 0.0046, so the cell is rounded
    // within about 0.0023 of the value (the ulp term adds almost nothing); an undefined cell gets
    // 0, though it prints as a dash anyway.
    return cell(v, dec, v ? *v * (2 * ln10 * width(g) + (m.ds.NPop + 4) * kUlp) : 0);
  });
}

// These wrappers let other files print with the same private helpers, so their tables match these
// ones.
void writeAssignFrame(LineWriter& out, std::initializer_list<const char*> lines) { frame(out, lines); }

std::string assignProbabilityCell(const Cell& v, char dec) { return cell(v, dec); }

void writeAssignPopulationTable(LineWriter& out, const AssignmentData& m, const AssignmentResults& r, int column,
                                const std::string& gap, const std::function<std::string(int g, int p)>& cellText) {
  table(out, m, r, column, gap, cellText);
}

}  // namespace kiwora
