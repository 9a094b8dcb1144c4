/*
 * Scores test groups against the candidate reference populations by the Bayesian score, the
 * frequency score or a genetic distance, and turns the scores into an assignment, relative scores,
 * a delta and probabilities. A group's genotypes are first condensed into a GroupProfile, which
 * the shared kernels read: per biparental locus its code counts and genotype counts, plus its
 * maternal and paternal haplotype counts. The direct forms compute the Bayesian and frequency
 * scores straight from the genotype columns, adding the same terms in the same order as the
 * profile. scoreGroups drives this per group in parallel, only reading the reference tables.
 */
#include "assign/scorers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "assign/score_kernels.h"
#include "base/worker_pool.h"
#include "base/tolerance.h"

namespace kiwora {
namespace {

// Codes outside 1..maxAllele take part in no count.
bool codeOk(const ReferenceTables& ref, int a) { return a >= 1 && a <= ref.maxAllele; }

// Sorts v and writes its (value, count) runs into out.
template <class T>
void runsInto(std::vector<T>& v, std::vector<std::pair<T, int>>& out) {
  // Sorting in place changes the caller's vector: {3, 1, 3} yields (1, 1), (3, 2).
  std::sort(v.begin(), v.end());
  out.clear();
  for (const T& x : v) {
    if (!out.empty() && out.back().first == x) ++out.back().second;
    else out.emplace_back(x, 1);
  }
}

// The key of member i over the loci into `key` (as haplotypeKey writes it); false when incomplete.
bool memberKey(const std::vector<int>& loci, const GroupGenotypes& group, int i, std::string& key) {
  key.clear();
  // Sixteen characters hold the decimal text of a 32-bit int with its sign.
  char buf[16];
  for (int l : loci) {
    // The text must match haplotypeKey's exactly, or table.find would miss every reference
    // haplotype and all of them would count as unlisted.
    const int a = group.a1(l, i);
    if (a < 0) return false;
    if (!key.empty()) key += '.';
    const auto end = std::to_chars(buf, buf + sizeof buf, a).ptr;
    key.append(buf, end);
  }
  return true;
}

void profileHaplotypesInto(const HaplotypeTable& table, const std::vector<int>& loci, const GroupGenotypes& group,
                           GroupProfile::Haplotypes& h, ProfileScratch& s) {
  h.complete = 0;
  h.listed.clear();
  h.unlisted.clear();
  if (loci.empty()) return;
  s.listed.clear();
  std::size_t nUnlisted = 0;  // keys no reference population has, in s.keys[0..nUnlisted)
  for (int i = 1; i <= group.nInd(); ++i) {
    // The slot at nUnlisted is reused until it holds an unlisted key: the text of an incomplete
    // member or of a listed key is overwritten by the next member, so only unlisted texts are
    // kept.
    if (s.keys.size() <= nUnlisted) s.keys.emplace_back();
    std::string& key = s.keys[nUnlisted];
    if (!memberKey(loci, group, i, key)) continue;
    ++h.complete;
    if (const int k = table.find(key)) s.listed.push_back(k);
    else ++nUnlisted;
  }
  // runsInto sorts, so h.listed is ascending in h, as the single pass of haplotypeDistance needs.
  runsInto(s.listed, h.listed);
  // Counts of the unlisted keys in the order of their texts.
  s.order.resize(nUnlisted);
  for (std::size_t j = 0; j < nUnlisted; ++j) s.order[j] = static_cast<int>(j);
  // Sorting indices by text puts equal texts next to each other: unlisted texts 3.1, 2.5, 3.1 give
  // runs 2.5 and 3.1 and unlisted counts {1, 2}, whatever the order of the members.
  std::sort(s.order.begin(), s.order.end(), [&](int x, int y) {
    return s.keys[static_cast<std::size_t>(x)] < s.keys[static_cast<std::size_t>(y)];
  });
  for (std::size_t j = 0; j < nUnlisted; ++j) {
    if (j > 0 && s.keys[static_cast<std::size_t>(s.order[j])] == s.keys[static_cast<std::size_t>(s.order[j - 1])])
      ++h.unlisted.back();
    else
      h.unlisted.push_back(1);
  }
}

// Half the sum of |reference - group| over the haplotypes of the table and those it lacks.
double haplotypeDistance(const HaplotypeTable& table, const GroupProfile::Haplotypes& h, int p) {
  const double m = h.complete;
  double s = 0;
  std::size_t j = 0;
  for (int k = 1; k <= table.size(); ++k) {
    double gf = 0;
    // h.listed is ascending, so one index j walks it alongside k; a table haplotype the group
    // lacks compares with share 0.
    if (j < h.listed.size() && h.listed[j].first == k) gf = h.listed[j++].second / m;
    s += std::fabs(table.freq(p, k) - gf);
  }
  // A haplotype no reference population has has reference share 0, so it adds its whole group
  // share; with no complete member both lists are empty and m is never divided by.
  for (int c : h.unlisted) s += c / m;
  // Table shares 0.5 and 0.5, m = 4 with h = 1 twice and two unlisted: 0 + 0.5 + 0.5 = 1, distance
  // 0.5.
  return 0.5 * s;
}

double genotypeDistance(const ReferenceTables& ref, const GroupProfile::Locus& L, int p) {
  const auto l = static_cast<std::size_t>(L.locus);
  // A locus beyond the genotype list counts as having no listed genotype.
  const int listed = ref.genotypes.NGenoTypes.size() > l ? ref.genotypes.NGenoTypes[l] : 0;
  thread_local std::vector<double> group;  // grows to the longest list once per thread
  // assign zeroes the buffer for this call; being thread_local, it keeps its capacity across calls
  // on one thread and is not shared by parallel scorers.
  group.assign(static_cast<std::size_t>(listed) + 1, 0.0);
  double s = 0;
  for (const auto& G : L.genotypes) {
    // gdDistance calls this only when typed > 0, so the division is by a positive count; a
    // genotype missing from the reference list (k = 0) has reference share 0 and adds its whole
    // share.
    const double f = static_cast<double>(G.count) / L.typed;
    if (G.k > 0) group[static_cast<std::size_t>(G.k)] = f;
    else s += f;
  }
  for (int k = 1; k <= listed; ++k) s += std::fabs(ref.genotypes.GenoFreq[l](p, k) - group[static_cast<std::size_t>(k)]);
  return 0.5 * s;
}

}  // namespace

void profileGroupInto(const ReferenceTables& ref, const GroupGenotypes& group, GroupProfile& out,
                      ProfileScratch& scratch) {
  // out.loci[j] belongs to ref.bipLoci[j] for every j.
  out.loci.resize(ref.bipLoci.size());
  std::vector<int>& codes = scratch.codes;
  std::vector<std::pair<int, int>>& pairs = scratch.pairs;
  for (std::size_t j = 0; j < ref.bipLoci.size(); ++j) {
    const int l = ref.bipLoci[j];
    GroupProfile::Locus& L = out.loci[j];
    L.locus = l;
    codes.clear();
    pairs.clear();
    for (int i = 1; i <= group.nInd(); ++i) {
      const int a = group.a1(l, i), b = group.a2(l, i);
      // A member with one valid code adds that copy to the code counts but does not count as
      // typed.
      const bool okA = codeOk(ref, a), okB = codeOk(ref, b);
      if (okA) codes.push_back(a);
      if (okB) codes.push_back(b);
      // The pair is ordered, so 3/1 and 1/3 are the same genotype.
      if (okA && okB) pairs.emplace_back(std::min(a, b), std::max(a, b));
    }
    L.copies = static_cast<int>(codes.size());
    L.typed = static_cast<int>(pairs.size());
    runsInto(codes, L.codes);
    // Equal pairs are adjacent after sorting, so the loop below folds each run into one genotype
    // with its count.
    std::sort(pairs.begin(), pairs.end());
    L.genotypes.clear();
    for (std::size_t k = 0; k < pairs.size(); ++k) {
      if (k > 0 && pairs[k] == pairs[k - 1]) {
        ++L.genotypes.back().count;
        continue;
      }
      GroupProfile::Genotype G{pairs[k].first, pairs[k].second, 1, 0};
      // G.k stays 0 when no genotype list was built.
      if (ref.hasGenotypes) G.k = ref.genotypes.find(l, G.a, G.b);
      L.genotypes.push_back(G);
    }
  }
  profileHaplotypesInto(ref.maternal, ref.matLoci, group, out.maternal, scratch);
  profileHaplotypesInto(ref.paternal, ref.patLoci, group, out.paternal, scratch);
}

GroupProfile profileGroup(const ReferenceTables& ref, const GroupGenotypes& group) {
  GroupProfile out;
  ProfileScratch scratch;
  profileGroupInto(ref, group, out, scratch);
  return out;
}

double bayesScore(const ReferenceTables& ref, const GroupProfile& g, int p) {
  return kernels::bayesScore(kernels::PlainReader{ref}, ref, g, p);
}

double freqScore(const ReferenceTables& ref, const GroupProfile& g, int p) {
  return kernels::freqScore(kernels::PlainReader{ref}, ref, g, p);
}

namespace {

// Inserts x into the ascending values v[0..n); v holds room for it.
inline void insertSorted(std::uint64_t* v, std::size_t n, std::uint64_t x) {
  // Insertion keeps v ascending; v needs room for n + 1 values.
  std::size_t j = n;
  while (j > 0 && v[j - 1] > x) {
    v[j] = v[j - 1];
    --j;
  }
  v[j] = x;
}

std::uint64_t packPair(int a, int b) {
  // a goes in the high 32 bits and b in the low: with codes of 1 or more, packed values order as
  // the pairs (a, b) do, so runs come in the profile's genotype order; (2, 5) packs to 8589934597.
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
}

double bayesDirect(const ReferenceTables& ref, const GroupGenotypes& group, int p, DirectScratch& scratch) {
  const kernels::PlainReader r{ref};
  const int n = group.nInd();
  // Room for 2n values, which freqDirect needs and n pairs fit in; the buffer only grows.
  if (scratch.sorted.size() < 2 * static_cast<std::size_t>(n)) scratch.sorted.resize(2 * static_cast<std::size_t>(n));
  std::uint64_t* v = scratch.sorted.data();
  double s = 0;
  for (int l : ref.bipLoci) {
    // Loci with k = 0 are skipped, as kernels::bayesScore skips them.
    if (r.k(l) == 0) continue;
    // The columns are indexed by member 1..n.
    const int* x1 = group.data->locus1(group.slot, l);
    const int* x2 = group.data->locus2(group.slot, l);
    std::size_t m = 0;
    for (int i = 1; i <= n; ++i) {
      const int a = x1[i], b = x2[i];
      if (codeOk(ref, a) && codeOk(ref, b)) insertSorted(v, m++, packPair(std::min(a, b), std::max(a, b)));
    }
    if (m == 0) continue;
    const double den = r.logDenom(p, l);
    const auto prior = ref.logPrior.row(p, l);
    const auto prior1 = ref.logPrior1.row(p, l);
    for (std::size_t j = 0; j < m;) {
      std::size_t e = j + 1;
      while (e < m && v[e] == v[j]) ++e;
      // Unpacking recovers the pair, and e - j members share it.
      const int a = static_cast<int>(v[j] >> 32), b = static_cast<int>(v[j] & 0xffffffffu);
      const double logP =
          a == b ? kernels::homozygoteLogP(prior[a], prior1[a], den) : kernels::heterozygoteLogP(prior[a], prior[b], den);
      s -= static_cast<int>(e - j) * logP;
      j = e;
    }
  }
  // Without maternal loci the profile would be empty and add nothing, so it is not built;
  // scratch.haplotypes is reused for the paternal profile only after the maternal one has been
  // summed.
  if (!ref.matLoci.empty()) {
    profileHaplotypesInto(ref.maternal, ref.matLoci, group, scratch.haplotypes, scratch.profile);
    s += kernels::haplotypeBayes(ref, scratch.haplotypes, [&](int h) { return r.logHapMat(p, h); });
  }
  if (!ref.patLoci.empty()) {
    profileHaplotypesInto(ref.paternal, ref.patLoci, group, scratch.haplotypes, scratch.profile);
    s += kernels::haplotypeBayes(ref, scratch.haplotypes, [&](int h) { return r.logHapPat(p, h); });
  }
  return s;
}

double freqDirect(const ReferenceTables& ref, const GroupGenotypes& group, int p, DirectScratch& scratch) {
  const kernels::PlainReader r{ref};
  const int n = group.nInd();
  if (scratch.sorted.size() < 2 * static_cast<std::size_t>(n)) scratch.sorted.resize(2 * static_cast<std::size_t>(n));
  std::uint64_t* v = scratch.sorted.data();
  double s = 0;
  for (int l : ref.bipLoci) {
    const int* x1 = group.data->locus1(group.slot, l);
    const int* x2 = group.data->locus2(group.slot, l);
    std::size_t m = 0;
    for (int i = 1; i <= n; ++i) {
      if (codeOk(ref, x1[i])) insertSorted(v, m++, static_cast<std::uint64_t>(x1[i]));
      if (codeOk(ref, x2[i])) insertSorted(v, m++, static_cast<std::uint64_t>(x2[i]));
    }
    if (m == 0) continue;
    // m counts every valid copy, the same number as the profile's copies, so log10 m! matches the
    // kernel's.
    double t = ref.log10Factorial(static_cast<int>(m));
    const auto logFreq = ref.logFreq.row(p, l);
    const auto present = ref.present->slotsOf(l);  // the codes here are 1 or more
    for (std::size_t j = 0; j < m;) {
      std::size_t e = j + 1;
      while (e < m && v[e] == v[j]) ++e;
      const int a = static_cast<int>(v[j]), c = static_cast<int>(e - j);
      // Codes absent from the presence table are skipped, as kernels::freqScore skips them;
      // paternal loci take no part below.
      if (present[a] != 0) t += kernels::multinomialTerm(-ref.log10Factorial(c), c, logFreq[a]);
      j = e;
    }
    s -= t;
  }
  if (!ref.matLoci.empty()) {
    profileHaplotypesInto(ref.maternal, ref.matLoci, group, scratch.haplotypes, scratch.profile);
    s += kernels::haplotypeMultinomial(ref, scratch.haplotypes, [&](int h) { return r.logHapMat(p, h); });
  }
  return s;
}

}  // namespace

double groupScoreDirect(const ReferenceTables& ref, const AssignmentOptions& opt, const GroupGenotypes& group, int p,
                        DirectScratch& scratch) {
  // Any method other than frequency and distance scores by the Bayesian form.
  switch (opt.method()) {
    case AssignMethod::Frequency:
      return freqDirect(ref, group, p, scratch);
    case AssignMethod::GeneticDistance:
      // The distance has no direct form, so the whole profile is built into scratch.
      profileGroupInto(ref, group, scratch.whole, scratch.profile);
      return gdDistance(ref, opt, scratch.whole, p);
    default:
      return bayesDirect(ref, group, p, scratch);
  }
}

double gdDistance(const ReferenceTables& ref, const AssignmentOptions& opt, const GroupProfile& g, int p) {
  double d = 0;
  int m = 0;
  for (const auto& L : g.loci) {
    // Each enabled distance with data counts once toward m, so the locus distances are averaged
    // over all terms: 0.2 and 0.4 from two loci give 0.3.
    if (opt.GDOnAlleles == 1 && L.copies > 0) {
      ++m;
      d += kernels::alleleDistance(kernels::PlainReader{ref}, ref, L, p);
    }
    if (opt.GDOnGenotypes == 1 && L.typed > 0) {
      ++m;
      d += genotypeDistance(ref, L, p);
    }
  }
  if (m > 0) d /= m;
  if (!ref.matLoci.empty()) {
    const double dm = haplotypeDistance(ref.maternal, g.maternal, p);
    // With weights 0.7 and 0.3 and haplotype distance 0.5, 0.3 becomes 0.21 + 0.15 = 0.36; with no
    // biparental term the haplotype distance stands alone.
    d = m > 0 ? opt.WeightBip * d + opt.WeightMat * dm : dm;
  }
  return d;
}

bool groupHasData(const ReferenceTables& ref, const AssignmentOptions& opt, const GroupProfile& g) {
  bool copies = false, typed = false;
  for (const auto& L : g.loci) {
    copies = copies || L.copies > 0;
    typed = typed || L.typed > 0;
  }
  switch (opt.method()) {
    case AssignMethod::Frequency:
      return copies || g.maternal.complete > 0;
    case AssignMethod::GeneticDistance:
      // Mirrors what gdDistance reads: copies when GDOnAlleles is 1, else typed genotypes, and
      // maternal haplotypes only when maternal loci exist.
      return (opt.GDOnAlleles == 1 ? copies : typed) || (!ref.matLoci.empty() && g.maternal.complete > 0);
    default:
      return typed || g.maternal.complete > 0 || g.paternal.complete > 0;
  }
}

double groupScore(const ReferenceTables& ref, const AssignmentOptions& opt, const GroupProfile& g, int p) {
  switch (opt.method()) {
    case AssignMethod::Frequency:
      return freqScore(ref, g, p);
    case AssignMethod::GeneticDistance:
      return gdDistance(ref, opt, g, p);
    default:
      return bayesScore(ref, g, p);
  }
}

Rounding scoreRounding(const ReferenceTables& ref, const AssignmentOptions& opt, const GroupProfile& g) {
  return Rounding{kScoreUlps, kernels::scoreTermsSize(kernels::PlainReader{ref}, ref, opt, g)};
}

Rounding withScoresSize(Rounding r, const std::vector<double>& scores) {
  // The rounding grows with the largest score's magnitude, since each score carries a rounding of
  // its own size.
  for (double s : scores) r.size = std::max(r.size, std::fabs(s));
  return r;
}

BestScore relativeToBest(std::vector<double>& scores, Rounding r) {
  const std::size_t at = firstOfSmallest(scores, r);
  if (at >= scores.size()) return {};
  const double best = scores[at];
  // Scores tying the best become exactly 0, the others differences: {12, 10, 15.5} with best at 1
  // give {2, 0, 5.5}.
  for (double& s : scores) s = ties(s, best, r) ? 0 : s - best;
  return {at, best};
}

ScoreDelta deltaOfRelativeScores(const std::vector<double>& relative, Rounding scores) {
  const int n = static_cast<int>(relative.size());
  // A delta needs the best, the second and at least one more score to form rest.
  if (n < 3) return {};
  // A relative score is a difference of scores: 0 by the rule of the scores ties with the best, whatever
  // its last bits say.
  const auto atBest = [scores](double r) { return ties(r, 0, scores); };
  int nAtBest = 0;
  double s = 0, sum = 0;
  bool positive = false;
  for (double r : relative) {
    sum += r;
    if (r <= 0 || atBest(r)) {
      ++nAtBest;
    } else if (!positive || r < s) {
      s = r;
      positive = true;
    }
  }
  // No positive relative score, or a tie for the best, leaves the delta undefined.
  if (!positive || nAtBest > 1) return {};
  // rest averages the scores other than the best and the second, the best adding about 0 to sum:
  // relative {0, 2, 4, 6} gives s = 2, rest = (12 - 2) / 2 = 5 and d = 0.4.
  const double rest = (sum - s) / (n - 2);
  if (!(rest > 0)) return {};
  // s and rest are each off by at most the scores' width w; as no other relative score lies below s, s is
  // at most rest and the quotient at most 1, so it is off by at most 2 w / rest (and its own rounding).
  const double d = s / rest;
  return {d, 2 * scores.width(0, 0) / rest + 4 * kUlp * d};
}

int assignedCandidate(const ReferenceTables& ref, const AssignmentOptions& opt, const std::vector<double>& scores,
                      Rounding r) {
  // The scores must line up with ref.candidates; 0 means not assigned.
  if (scores.empty() || scores.size() > ref.candidates.size()) return 0;
  const std::size_t bestAt = firstOfSmallest(scores, r);
  if (bestAt >= scores.size()) return 0;
  // Under the distance, a group that shares nothing with even the nearest population is not assigned.
  if (opt.method() == AssignMethod::GeneticDistance && !clearlyBelow(scores[bestAt], 1, r)) return 0;
  return ref.candidates[bestAt];
}

void scoreGroups(const ReferenceTables& ref, const AssignmentOptions& opt, const std::vector<GroupGenotypes>& groups,
                 AssignmentResults& out) {
  const int nGroups = static_cast<int>(groups.size());
  out.resize(nGroups, ref.nPop);
  // Each task writes only row g = index + 1 of out and only reads ref, so no two tasks write the
  // same cells.
  parallelFor(nGroups, [&](int index) {
    const int g = index + 1;
    const auto gu = static_cast<std::size_t>(g);
    const GroupProfile profile = profileGroup(ref, groups[static_cast<std::size_t>(index)]);
    if (ref.candidates.empty() || !groupHasData(ref, opt, profile)) return;  // not assigned; cells stay undefined
    out.GrTyped[gu] = 1;
    const Rounding rounding = scoreRounding(ref, opt, profile);
    if (opt.method() == AssignMethod::GeneticDistance) {
      std::vector<double> dist;
      dist.reserve(ref.candidates.size());
      for (int p : ref.candidates) {
        const double d = gdDistance(ref, opt, profile, p);
        out.GrScore(g, p) = d;
        // Under the distance no best score or delta is set, and the probability cell holds 1 - d.
        out.GrProb(g, p) = 1 - d;
        dist.push_back(d);
      }
      out.GrScoreWidth[gu] = withScoresSize(rounding, dist).width(0, 0);
      out.GrAssignedPop[gu] = assignedCandidate(ref, opt, dist, rounding);
      return;
    }
    std::vector<double> score;
    score.reserve(ref.candidates.size());
    for (int p : ref.candidates) score.push_back(groupScore(ref, opt, profile, p));
    const Rounding spread = withScoresSize(rounding, score);
    out.GrScoreWidth[gu] = spread.width(0, 0);
    const BestScore best = relativeToBest(score, rounding);
    out.GrBestScore[gu] = best.score;
    out.GrAssignedPop[gu] = ref.candidates[best.at];
    // top is the largest relative score, capped at 100.
    double top = 0;
    for (double s : score) top = std::max(top, std::min(s, 100.0));
    // The delta's width uses spread, which includes the scores' own size.
    const ScoreDelta delta = deltaOfRelativeScores(score, spread);
    out.GrDelta[gu] = delta.value;
    out.GrDeltaWidth[gu] = delta.width;
    double sum = 0;
    // Each term is 10^(top - s): the capped worst term is 1 and the best's is 10^top, at most
    // 10^100, so none overflows or vanishes; relative {0, 1, 2} gives top 2, terms 100, 10 and 1,
    // sum 111 and probabilities 0.901, 0.090 and 0.009.
    for (double s : score) sum += std::pow(10.0, top - std::min(s, 100.0));
    for (std::size_t j = 0; j < score.size(); ++j) {
      const int p = ref.candidates[j];
      out.GrScore(g, p) = score[j];
      out.GrProb(g, p) = std::pow(10.0, top - std::min(score[j], 100.0)) / sum;
    }
  });
}

}  // namespace kiwora
