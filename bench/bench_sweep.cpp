// Continuation against fresh solves, both measured in the same run:
//   WarmAgainstFresh: a 100-point temperature sweep of a liquid at 1 MPa
//     from 300 to 400 K (subcooled liquid, two phases, superheated vapour),
//     each point warm-started from the last answers as `qev sweep` does
//     (their extrapolation to the point's place on the swept line, without
//     locating the boundaries), against the same 100 points each
//     solved from a fresh initialisation as `qev solve` does (build, the
//     units' initialisation, Newton, the physical check); the counter
//     fresh_over_warm is the ratio of the two times. Arg: 0 two-phase block,
//     1 general block.
//   WarmAgainstFreshFlowsheet: the same on a flowsheet (heater, flash,
//     valve, flash: examples/flowsheets/two-stage-train.json), 100 heater
//     temperatures from 220 to 300 K, two-phase blocks; fresh solves start
//     from the units' sequential initialisation.
//   WarmAgainstFreshColumn: the same on a column (15 stages, benzene and
//     toluene: examples/columns/benzene-toluene.json), 100 reflux ratios
//     from 1.5 to 3; a column's specification is built into its flowsheet,
//     so each warm point builds it again (as `qev sweep` does) and starts
//     Newton from the last answer, while a fresh solve starts from the
//     column's own initialisation.
//   (The phase envelope has its own benchmark in bench_thermo.)
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "case_file.h"
#include "flowsheet/continuation.h"
#include "flowsheet_file.h"
#include "flowsheet/flowsheet.h"
#include "flowsheet/host.h"
#include "flowsheet/recovery.h"
#include "verify.h"

namespace {

using namespace qevcli;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

Case example(const std::string& name, FlashBlock block) {
  Case c = parse_case(read_json_file(QEV_SOURCE_DIR "/examples/" + name));
  c.flash.block = block;
  return c;
}

// `qev solve` of one case without its output: a fresh build and
// initialisation, Newton, the physical check.
bool fresh_solve(const Case& c, ModelLibrary& lib, const std::vector<int64_t>& comps, int* iterations) {
  Flowsheet fs(c, lib, comps);
  fs.build();
  const SolveResult r = qevfs::solve(fs, c.solver.tolerance, c.solver.max_iterations);
  *iterations += r.iterations;
  return r.converged && check_answer(fs).valid;
}

void WarmAgainstFresh(benchmark::State& state) {
  const FlashBlock block = state.range(0) == 0 ? FlashBlock::two_phase : FlashBlock::general;
  const Case base = example("light-ends-subcooled.json", block);
  const std::vector<int64_t> comps = install_thermo(base.components, base.thermo);
  ModelLibrary lib(QEV_LIBRARY_PATH);
  constexpr int kPoints = 100;
  auto at = [&](double t) {
    Case c = base;
    c.flash.t = t;
    return c;
  };
  auto temperature = [](int i) { return 300.0 + 100.0 * i / (kPoints - 1); };
  double warm = 0, fresh = 0;
  int warm_iterations = 0, fresh_iterations = 0, failed = 0, restarts = 0;
  for (auto _ : state) {
    warm_iterations = fresh_iterations = failed = restarts = 0;
    auto t0 = Clock::now();
    {
      Continuation cont(lib, comps);
      double last = 0;
      for (int i = 0; i < kPoints; ++i) {
        const double t = temperature(i), from = last;
        cont.at = {t};
        const PointAnswer a =
            cont.solve(at(t), i == 0 ? std::function<Case(double)>() : [&](double f) { return at(from + f * (t - from)); },
                       true);
        warm_iterations += a.iterations;
        failed += a.converged ? 0 : 1;
        restarts += a.fresh && i > 0 ? 1 : 0;
        if (a.converged) last = t;
      }
    }
    warm += seconds_since(t0);
    t0 = Clock::now();
    for (int i = 0; i < kPoints; ++i) failed += fresh_solve(at(temperature(i)), lib, comps, &fresh_iterations) ? 0 : 1;
    fresh += seconds_since(t0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["warm_ms"] = 1e3 * warm / n;
  state.counters["fresh_ms"] = 1e3 * fresh / n;
  state.counters["fresh_over_warm"] = fresh / warm;
  state.counters["warm_newton_iterations"] = warm_iterations;
  state.counters["fresh_newton_iterations"] = fresh_iterations;
  state.counters["restarts"] = restarts;
  state.counters["failed"] = failed;
}

// Warm-started against fresh solves over 100 values of one flowsheet
// quantity, `set` putting value v into the case; `salted`: the value is
// built into the flowsheet, each point a shape of its own.
void warm_against_fresh(benchmark::State& state, const std::string& file, double from, double to, bool salted,
                        const std::function<void(FlowsheetCase&, double)>& set) {
  const FlowsheetCase base = parse_flowsheet(read_json_file(QEV_SOURCE_DIR "/examples/" + file));
  const std::vector<int64_t> comps = install_thermo(base.components, base.thermo);
  ModelLibrary lib(QEV_LIBRARY_PATH);
  constexpr int kPoints = 100;
  FlowsheetContinuation* running = nullptr;
  auto at = [&](double v) {
    FlowsheetCase c = base;
    set(c, v);
    if (salted && running) running->salt = "|" + std::to_string(v);
    return c;
  };
  auto value = [&](int i) { return from + (to - from) * i / (kPoints - 1); };
  double warm = 0, fresh = 0;
  int warm_iterations = 0, fresh_iterations = 0, failed = 0, restarts = 0;
  for (auto _ : state) {
    warm_iterations = fresh_iterations = failed = restarts = 0;
    auto t0 = Clock::now();
    {
      FlowsheetContinuation cont(lib, comps);
      running = &cont;
      double last = 0;
      for (int i = 0; i < kPoints; ++i) {
        const double v = value(i), start = last;
        cont.at = {v};
        const PointAnswer a = cont.solve(
            at(v), i == 0 ? std::function<FlowsheetCase(double)>() : [&](double f) { return at(start + f * (v - start)); },
            true);
        warm_iterations += a.iterations;
        failed += a.converged ? 0 : 1;
        restarts += a.fresh && i > 0 ? 1 : 0;
        if (a.converged) last = v;
      }
      running = nullptr;
    }
    warm += seconds_since(t0);
    t0 = Clock::now();
    for (int i = 0; i < kPoints; ++i) {
      const FlowsheetCase c = at(value(i));
      Flowsheet fs(c, lib, comps);
      fs.build();
      const SolveResult r = qevfs::solve(fs, c.solver.tolerance, c.solver.max_iterations);
      fresh_iterations += r.iterations;
      failed += r.converged && check_flowsheet_answer(fs).valid ? 0 : 1;
    }
    fresh += seconds_since(t0);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["warm_ms"] = 1e3 * warm / n;
  state.counters["fresh_ms"] = 1e3 * fresh / n;
  state.counters["fresh_over_warm"] = fresh / warm;
  state.counters["warm_newton_iterations"] = warm_iterations;
  state.counters["fresh_newton_iterations"] = fresh_iterations;
  state.counters["restarts"] = restarts;
  state.counters["failed"] = failed;
}

void WarmAgainstFreshFlowsheet(benchmark::State& state) {
  warm_against_fresh(state, "flowsheets/two-stage-train.json", 220.0, 300.0, false,
                     [](FlowsheetCase& c, double t) { c.units[1].t = t; });  // HEATER
}

void WarmAgainstFreshColumn(benchmark::State& state) {
  warm_against_fresh(state, "columns/benzene-toluene.json", 1.5, 3.0, false,
                     [](FlowsheetCase& c, double r) { c.units[1].column->specs[0].value = r; });  // C1's reflux ratio
}

}  // namespace

BENCHMARK(WarmAgainstFresh)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(WarmAgainstFreshFlowsheet)->Unit(benchmark::kMillisecond);
BENCHMARK(WarmAgainstFreshColumn)->Unit(benchmark::kMillisecond);
