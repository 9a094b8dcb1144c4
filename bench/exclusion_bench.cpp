// Exclusion probabilities by LOD1 with the Bayesian method: 1000 simulated groups for each of 50 test
// groups of 10 individuals and 30 reference populations of 50 individuals at 15 loci, per generator, on
// every core. BM_ExclusionRow: LOD1, Bayesian, frequencies with intervals, 1000 simulated groups for 50
// groups of 5 against 20 reference populations of 50 at 15 loci, on 1, 2, 4 and 8 threads, with the CPU
// time of the whole process beside the wall time. BM_ExclusionFewSimulations: LOD1, Bayesian, frequencies
// with intervals, few simulations for many groups and populations (a step of one simulation), on 4 and 8
// threads, process CPU beside wall time (CPU / wall: the cores kept busy).
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "assign/scorers.h"
#include "assign/simulate_exclusion.h"
#include "assign_data.h"
#include "base/worker_pool.h"

namespace kiwora {
namespace {

// What a LOD1 simulation reads: the reference tables, the groups' own scores and the reference to draw
// simulated groups from (which points into the tables, so the three stay together in one place).
struct Simulation {
  ReferenceTables ref;
  AssignmentResults scored;
  std::optional<SimulationReference> sim;
};

std::unique_ptr<Simulation> prepareSimulation(gen::Data& refs, const TestGroups& test,
                                              const AssignmentOptions& o, SimGenerator generator) {
  auto s = std::make_unique<Simulation>();
  buildReferenceTables(refs.view(), refs.sel.LocMode, test, buildFor(o), s->ref);
  std::vector<GroupGenotypes> groups;
  for (int g = 1; g <= test.NTestGr; ++g) groups.push_back(GroupGenotypes{&test.TestAllele, g});
  scoreGroups(s->ref, o, groups, s->scored);
  s->sim.emplace(simulationSource(s->ref, refs.ds.Allele, test.TestAllele, refs.sel.LocSel, refs.sel.LocMode),
                 generator);
  return s;
}

Table2<Cell> simulate(Simulation& s, const AssignmentOptions& o, std::uint64_t seed) {
  return simulateExclusionLod1(ExclusionSetup{&s.ref, &o, &*s.sim, seed, {}}, s.scored);
}

// state.range(0): the generator, 1..5.
void BM_ExclusionLod1(benchmark::State& state) {
  AssignData d;
  AssignmentOptions o = optionsFor(1);
  o.NSimGroups = 1000;
  const auto s = prepareSimulation(d.refs, d.test, o, static_cast<SimGenerator>(state.range(0)));
  std::uint64_t seed = 1;
  for (auto _ : state) {
    const Table2<Cell> e = simulate(*s, o, seed++);
    benchmark::DoNotOptimize(e(1, 1));
  }
  state.counters["groups/s"] = benchmark::Counter(1000.0 * 50 * 30, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ExclusionLod1)->DenseRange(1, 5)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// state.range(0): worker threads.
void BM_ExclusionRow(benchmark::State& state) {
  gen::Params p;
  p.nPop = 20;
  p.nInd = 50;
  p.nLoci = 15;
  p.seed = 13;
  gen::Data refs = gen::generate(p);
  p.nPop = 50;
  p.nInd = 5;
  p.seed = 14;
  gen::Data groups = gen::generate(p);
  TestGroups test;
  test.NTestGr = groups.ds.NPop;
  test.TestAllele = groups.ds.Allele;
  AssignmentOptions o = optionsFor(1);
  o.NSimGroups = 1000;
  setWorkerThreads(static_cast<int>(state.range(0)));
  std::uint64_t seed = 1;
  for (auto _ : state) {
    // The whole exclusion step of a run: reference tables, the groups' scores, the simulations.
    const auto s = prepareSimulation(refs, test, o, SimGenerator::FreqCI);
    const Table2<Cell> e = simulate(*s, o, seed++);
    benchmark::DoNotOptimize(e(1, 1));
  }
  setWorkerThreads(0);
}
BENCHMARK(BM_ExclusionRow)
    ->Arg(1)->Arg(2)->Arg(4)->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// state.range(0): the shape; state.range(1): worker threads.
// 0: 40 test groups of 10 against 40 reference populations of 30 at 300 loci, 100 simulated groups.
// 1: a panel of 79 populations of 15 at 678 loci assigned to itself, 3 simulated groups (each simulation
//    is a step of its own, as with 100, at a thirtieth of the time).
void BM_ExclusionFewSimulations(benchmark::State& state) {
  const bool panel = state.range(0) == 1;
  gen::Params p;
  p.nPop = panel ? 79 : 40;
  p.nInd = panel ? 15 : 30;
  p.nLoci = panel ? 678 : 300;
  p.seed = 21;
  gen::Data refs = gen::generate(p);
  p.nInd = 10;
  p.seed = 22;
  gen::Data groups = panel ? refs : gen::generate(p);
  TestGroups test;
  test.NTestGr = groups.ds.NPop;
  test.TestAllele = groups.ds.Allele;
  AssignmentOptions o = optionsFor(1);
  o.NSimGroups = panel ? 3 : 100;
  const auto s = prepareSimulation(refs, test, o, SimGenerator::FreqCI);
  setWorkerThreads(static_cast<int>(state.range(1)));
  std::uint64_t seed = 1;
  for (auto _ : state) {
    const Table2<Cell> e = simulate(*s, o, seed++);
    benchmark::DoNotOptimize(e(1, 1));
  }
  setWorkerThreads(0);
  state.counters["groups/s"] = benchmark::Counter(static_cast<double>(o.NSimGroups) * test.NTestGr * refs.ds.NPop,
                                                  benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ExclusionFewSimulations)
    ->Args({0, 4})->Args({0, 8})->Args({1, 4})->Args({1, 8})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
}  // namespace kiwora

BENCHMARK_MAIN();
