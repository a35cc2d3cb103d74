// The optimiser against a brute-force search for the same optimum, both
// measured in the same run:
//   OptimiserAgainstSweep: one bundled optimisation example (Arg 0: its
//     index in kBundledExamples) on one flash block (Arg 1: 0 two-phase, 1
//     general). The optimiser's run is what `qev optimise` does without its
//     output: the case built, its base case converged, the interior-point
//     solve and the Newton verification at the optimal decisions. The sweep
//     is the tests' brute-force search: a coarse grid over the decisions'
//     bounds, then a fine grid over the cells about the best coarse point,
//     a warm-started Newton solve at every point. Counters: the times, the
//     ratio sweep_over_optimiser, the solver's interior-point iterations and
//     the sweep's points and Newton iterations, and how far the sweep's best
//     objective is from the optimum (relative; positive: the optimum is
//     better).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>

#include "support/optimise_sweep.h"

namespace {

using namespace qevtest;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void OptimiserAgainstSweep(benchmark::State& state) {
  const Example& ex = kBundledExamples[state.range(0)];
  const FlashBlock block = state.range(1) == 0 ? FlashBlock::two_phase : FlashBlock::general;
  if (block == FlashBlock::general && !library_has("QEV_GFLSET")) {
    state.SkipWithError("the library has no general flash");
    return;
  }
  state.SetLabel(std::string(ex.file) + (block == FlashBlock::general ? " general" : " two-phase"));
  double optimiser = 0, search = 0;
  OptimiseResult o;
  Sweep s;
  bool maximise = false;
  for (auto _ : state) {
    auto t0 = Clock::now();
    {
      auto r = load(ex.file, block);
      maximise = r->problem.maximise;
      o = optimise(*r->fs, r->problem);
    }
    optimiser += seconds_since(t0);
    t0 = Clock::now();
    s = brute_force(ex.file, block, ex.coarse, ex.fine);
    search += seconds_since(t0);
  }
  if (o.status != OptimiseStatus::optimal || !s.found) {
    state.SkipWithError(("no optimum to compare: " + o.message).c_str());
    return;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["optimiser_ms"] = 1e3 * optimiser / n;
  state.counters["sweep_ms"] = 1e3 * search / n;
  state.counters["sweep_over_optimiser"] = search / optimiser;
  state.counters["solver_iterations"] = o.iterations;
  state.counters["verification_newton_iterations"] = o.verification.iterations;
  state.counters["sweep_points"] = s.points;
  state.counters["sweep_newton_iterations"] = s.newton_iterations;
  state.counters["sweep_gap"] = (maximise ? o.objective - s.best.objective : s.best.objective - o.objective) /
                                std::max(std::fabs(o.objective), 1e-300);
}

}  // namespace

BENCHMARK(OptimiserAgainstSweep)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
