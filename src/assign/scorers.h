#pragma once
// The three scorers of a group of individuals against the reference populations: the Bayesian method after
// Rannala & Mountain (1997), the frequency method after Paetkau et al. (1995) and Gregorius's genetic
// distance on alleles or on single-locus genotypes with the maternal haplotypes weighted in. A group is
// first reduced to its counts (GroupProfile); the scores of the profile are sums of -log10 terms read from
// the precomputed tables, never products of probabilities. Real, simulated and left-out groups all go
// through these same functions; none of them changes the reference tables.
#include "base/tolerance.h"
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "assign/group_genotypes.h"
#include "assign/reference_tables.h"
#include "model/assignment_options.h"
#include "assign/assignment_results.h"

namespace kiwora {

// A score is a sum over the loci (and the members of a group) of terms that are themselves sums and
// differences of logarithms, or under the distance of frequencies: a score of 0 may be two logarithms of 3
// less a third, so its rounding is that of the terms it was formed from, not of its value. The decisions
// on scores take kScoreUlps ulps of the size of those terms (scoreRounding), which covers sums of up to
// about 3800 terms, each off by a few ulps of its own size; relative scores and deltas are differences and
// quotients of such.
inline constexpr double kScoreUlps = 4096;

struct GroupProfile {
  struct Genotype {
    int a = 0, b = 0;  // codes, a <= b
    int count = 0;
    int k = 0;         // its number in the reference genotype list, 0 when the list lacks it
  };
  struct Locus {
    int locus = 0;
    int copies = 0;                          // N: allele copies that are not missing
    std::vector<std::pair<int, int>> codes;  // (code, count), ascending codes
    int typed = 0;                           // members with both alleles
    std::vector<Genotype> genotypes;         // ascending by (a, b)
  };
  struct Haplotypes {
    int complete = 0;                         // M: members with a complete haplotype
    std::vector<std::pair<int, int>> listed;  // (h, count) of keys in the reference table, ascending h
    std::vector<int> unlisted;                // counts of keys no reference population has
  };
  std::vector<Locus> loci;  // one per selected bi-parental locus, ascending
  Haplotypes maternal, paternal;
};

// Working vectors of profileGroupInto, kept by the caller so that profiling many groups allocates nothing
// once the vectors have grown to the largest group.
struct ProfileScratch {
  std::vector<int> codes, listed;
  std::vector<std::pair<int, int>> pairs;
  std::vector<std::string> keys;
  std::vector<int> order;
};

GroupProfile profileGroup(const ReferenceTables& ref, const GroupGenotypes& group);
// The same profile written into `out`, reusing its vectors and those of `scratch`.
void profileGroupInto(const ReferenceTables& ref, const GroupGenotypes& group, GroupProfile& out,
                      ProfileScratch& scratch);

// -log10 of the probability of the group's genotypes in population p (Bayesian method).
double bayesScore(const ReferenceTables& ref, const GroupProfile& g, int p);
// -log10 of the multinomial probability of the group's allele counts and maternal haplotypes in p.
double freqScore(const ReferenceTables& ref, const GroupProfile& g, int p);
// Gregorius distance of the group to p (0..1): mean over the loci taken, the maternal haplotypes weighted in.
// Categories that a reference population lacks count fully.
double gdDistance(const ReferenceTables& ref, const AssignmentOptions& opt, const GroupProfile& g, int p);

// The rounding of the scores of a group with the counts of g (typed members, copies and complete haplotypes
// per locus) against every candidate: kScoreUlps of a bound on the size of the terms they add. A simulated
// group drawn with g's missing data adds no more terms, so it shares g's rounding.
Rounding scoreRounding(const ReferenceTables& ref, const AssignmentOptions& opt, const GroupProfile& g);

// Whether the chosen method finds anything to score in the group.
bool groupHasData(const ReferenceTables& ref, const AssignmentOptions& opt, const GroupProfile& g);
// The score of the chosen method in population p (the Bayesian method unless another is chosen).
double groupScore(const ReferenceTables& ref, const AssignmentOptions& opt, const GroupProfile& g, int p);

// Working vectors of groupScoreDirect, kept by the caller across groups.
struct DirectScratch {
  std::vector<std::uint64_t> sorted;  // one locus's genotypes or codes, ascending
  ProfileScratch profile;
  GroupProfile::Haplotypes haplotypes;
  GroupProfile whole;  // the profile of the methods scored through one
};

// groupScore of the group's profile, read straight from the group's alleles: the Bayesian and the
// frequency method add the same terms in the same order as from the profile, without building it.
double groupScoreDirect(const ReferenceTables& ref, const AssignmentOptions& opt, const GroupGenotypes& group, int p,
                        DirectScratch& scratch);

// Turns a group's scores against the candidates into relative scores, their differences from the best, and
// returns the best one's position and score: the smallest score by the tie rule, the first of equal ones.
// A score equal to the best by the rule gets the relative score 0, as it has in exact arithmetic.
struct BestScore {
  std::size_t at = 0;
  double score = 0;
};
BestScore relativeToBest(std::vector<double>& scores, Rounding r);

// The rounding r of a group's scores with the scores' own size counted, as the tie rule counts it when it
// compares them: the rounding of their differences (relative scores, deltas, probabilities), which no
// longer show it.
Rounding withScoresSize(Rounding r, const std::vector<double>& scores);

// A delta and how far from the exact one the rounding of the scores it came from may take it.
struct ScoreDelta {
  double value = 0;
  double width = 0;
};

// Delta of a group from its relative scores over the candidates (0 for the best) and the rounding of its
// scores (withScoresSize): the smallest positive relative score over the mean of the other candidates'
// relative scores. A candidate whose relative score is 0 by the tie rule ties with the best. 0 with fewer than three
// candidates, when no candidate scores above the best, or when another candidate ties with the best.
ScoreDelta deltaOfRelativeScores(const std::vector<double>& relative, Rounding scores = {});

// The population a group is assigned to from its scores against the candidates (in candidate order) and
// their rounding, by the rule of scoreGroups: the smallest score by the tie rule, the first of equal ones;
// under the genetic distance only a distance clearly below 1. 0 when none.
int assignedCandidate(const ReferenceTables& ref, const AssignmentOptions& opt, const std::vector<double>& scores,
                      Rounding r);

// Scores every group against every candidate with the chosen method and fills the group tables of `out`
// (relative scores, best score, assigned population, delta, probabilities or similarities). Groups are
// scored in parallel; each writes only its own row.
void scoreGroups(const ReferenceTables& ref, const AssignmentOptions& opt, const std::vector<GroupGenotypes>& groups,
                 AssignmentResults& out);

}  // namespace kiwora
