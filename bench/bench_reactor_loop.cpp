// The ammonia synthesis loop (examples/flowsheets/ammonia-loop.json: an
// equilibrium converter, a feed/effluent exchanger, chiller, separator,
// purge with a design specification, recycle compressor) against the same
// flowsheet with a heater at the converter's T and pressure drop in the
// converter's place (no reaction; the purge fixed at half the gas, as no
// purge holds the loop's methane there), on both flash blocks:
//   LoopSolve:     build (sequential passes, initialisation) and the Newton
//                  method from the loop's own initialisation (the
//                  command's options), with its iteration count;
//   LoopIteration: one Newton iteration from that start (residuals,
//                  Jacobian, scaling, sparse LU, line search; no retries).
// Arguments: reactor (1) or heater (0); two-phase (0) or general (1).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "flowsheet/flowsheet.h"
#include "flowsheet/recovery.h"
#include "flowsheet/host.h"
#include "flowsheet/newton.h"
#include "flowsheet_file.h"

namespace {

using namespace qevfs;

FlowsheetCase loop(bool reactor, bool general) {
  FlowsheetCase c = qevcli::parse_flowsheet(
      qevcli::read_json_file(QEV_SOURCE_DIR "/examples/flowsheets/ammonia-loop.json"));
  const FlashBlock b = general ? FlashBlock::general : FlashBlock::two_phase;
  c.block = b;
  for (UnitSpec& u : c.units) {
    u.block = b;
    if (u.name == "CONVERTER" && !reactor) {
      u.type = "heater";
      u.reactions.clear();
    }
    // Without the reaction the purge is the loop's only outlet, so the
    // loop gas keeps the makeup's methane: no purge meets the
    // specification, and the purge is fixed at half the gas instead.
    if (u.name == "PURGE_SPLIT" && !reactor) u.fractions = {0.5};
  }
  if (!reactor) c.specifications.clear();
  return c;
}

struct Loop {
  Loop(bool reactor, bool general) : kase(loop(reactor, general)) {
    comps = install_thermo(kase.components, kase.thermo);
    set_flow_scale(kase);  // as the command does
    lib = std::make_unique<ModelLibrary>(QEV_LIBRARY_PATH);
  }
  std::unique_ptr<Flowsheet> built() {
    auto fs = std::make_unique<Flowsheet>(kase, *lib, comps);
    fs->build();
    return fs;
  }
  FlowsheetCase kase;
  std::vector<int64_t> comps;
  std::unique_ptr<ModelLibrary> lib;
};

void LoopSolve(benchmark::State& state) {
  Loop c(state.range(0) != 0, state.range(1) != 0);
  int iterations = 0;
  bool converged = true;
  for (auto _ : state) {
    auto fs = c.built();
    const SolveResult r =
        solve(*fs, c.kase.solver.tolerance, c.kase.solver.max_iterations, NewtonOptions::for_flowsheets());
    iterations = r.iterations;
    converged &= r.converged;
  }
  state.counters["newton_iterations"] = iterations;
  state.counters["converged"] = converged;
}

void LoopIteration(benchmark::State& state) {
  Loop c(state.range(0) != 0, state.range(1) != 0);
  auto fs = c.built();
  const std::vector<double> start = fs->sys.x;
  NewtonOptions one = NewtonOptions::for_flowsheets();
  one.retries = false;
  for (auto _ : state) {
    fs->sys.x = start;
    benchmark::DoNotOptimize(solve(*fs, 0.0, 1, one));
  }
  state.counters["equations"] = static_cast<double>(fs->sys.neq);
}

}  // namespace

BENCHMARK(LoopSolve)->ArgsProduct({{1, 0}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(LoopIteration)->ArgsProduct({{1, 0}, {0, 1}})->Unit(benchmark::kMillisecond);
