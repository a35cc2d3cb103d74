// A 30-stage column with 10 components (Peng-Robinson) solved from its own
// initialisation, on each flash block, by the command's own path (the
// flowsheet options: watchdog and widening step bounds, its tolerance and
// iteration limit, every retry): Newton iterations over every attempt,
// attempts, factorisations and refactorisations, time per iteration, the
// shares of the host's property services, the library's own code and the
// sparse LU, and the factorisation's fill-in, as counters.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "flowsheet/column.h"
#include "flowsheet/flowsheet.h"
#include "flowsheet/host.h"
#include "flowsheet/library.h"
#include "flowsheet/recovery.h"
#include "refhost/thermo.h"

namespace {

using namespace qevfs;

FlowsheetCase column_case(FlashBlock block, int stages = 30) {
  FlowsheetCase f;
  for (const char* id : {"ETHANE", "PROPANE", "IBUTANE", "NBUTANE", "NPENTANE", "NHEXANE", "BENZENE", "NHEPTANE",
                         "TOLUENE", "NOCTANE"}) {
    ComponentSpec c;
    c.id = id;
    c.table_number = refhost::thermo::find_component(id);
    f.components.push_back(c);
  }
  f.thermo.model = Model::peng_robinson;
  f.block = block;
  for (const char* n : {"F", "D", "B"}) {
    StreamSpec s;
    s.name = n;
    s.field = "streams";
    f.streams.push_back(s);
  }
  UnitSpec feed;
  feed.name = "FEED";
  feed.type = "feed";
  feed.field = "units[0]";
  feed.outlets = {"F"};
  feed.flows = {0.02, 0.08, 0.08, 0.12, 0.15, 0.15, 0.1, 0.12, 0.1, 0.08};
  feed.t = 380;
  feed.p = 5e5;
  UnitSpec col;
  col.name = "C1";
  col.type = "column";
  col.field = "units[1]";
  col.inlets = {"F"};
  col.outlets = {"D", "B"};
  ColumnSpec cs;
  cs.stages = stages;
  cs.feed_stages = {stages / 2};
  cs.top_pressure = 4e5;
  cs.pressure_drop = 700;
  ColumnSpecItem reflux, recovery;
  reflux.quantity = "reflux_ratio";
  reflux.value = 1.5;
  recovery.quantity = "recovery";
  recovery.product = "distillate";
  recovery.component = "NPENTANE";
  recovery.value = 0.95;
  cs.specs = {reflux, recovery};
  col.column = cs;
  f.units = {feed, col};
  return f;
}

void BM_Column30x10(benchmark::State& state) {
  const FlashBlock block = state.range(0) ? FlashBlock::general : FlashBlock::two_phase;
  static ModelLibrary lib(QEV_LIBRARY_PATH);
  const FlowsheetCase c = column_case(block);
  const std::vector<int64_t> comps = install_thermo(c.components, c.thermo);
  double services = 0, library = 0, linear = 0, newton = 0, setup = 0;
  int64_t iterations = 0, jac_nz = 0, lu_nz = 0, unknowns = 0, attempts = 0, factorisations = 0, refactorisations = 0,
          residual_passes = 0;
  const SolverSpec command;
  for (auto _ : state) {
    const auto b0 = std::chrono::steady_clock::now();
    Flowsheet fs(c, lib, comps);
    fs.build();
    setup += std::chrono::duration<double>(std::chrono::steady_clock::now() - b0).count();
    const double s0 = service_clock().seconds, l0 = lib.seconds, a0 = solver_clock().seconds;
    const auto t0 = std::chrono::steady_clock::now();
    const SolveResult r = solve(fs, command.tolerance, command.max_iterations, NewtonOptions::for_flowsheets());
    newton += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!r.converged) {
      state.SkipWithError(r.message.c_str());
      break;
    }
    services += service_clock().seconds - s0;
    library += lib.seconds - l0;
    linear += solver_clock().seconds - a0;
    iterations += r.iterations;
    attempts += static_cast<int64_t>(r.attempts.size());
    factorisations += r.factorisations;
    refactorisations += r.refactorisations;
    residual_passes += r.residual_passes;
    jac_nz = r.jacobian_nonzeros;
    lu_nz = r.factor_nonzeros;
    unknowns = r.unknowns;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["newton_iterations"] = static_cast<double>(iterations) / runs;
  state.counters["attempts"] = static_cast<double>(attempts) / runs;
  state.counters["factorisations"] = static_cast<double>(factorisations) / runs;
  state.counters["refactorisations"] = static_cast<double>(refactorisations) / runs;
  state.counters["residual_passes"] = static_cast<double>(residual_passes) / runs;
  state.counters["ms_newton"] = 1e3 * newton / runs;
  state.counters["ms_build_and_initialise"] = 1e3 * setup / runs;
  state.counters["ms_per_iteration"] = iterations ? 1e3 * newton / static_cast<double>(iterations) : 0.0;
  // Shares of the Newton time; the library's time includes the services it
  // calls, so its own share is the difference.
  state.counters["share_services"] = newton > 0 ? services / newton : 0.0;
  state.counters["share_library_own"] = newton > 0 ? (library - services) / newton : 0.0;
  state.counters["share_linear_algebra"] = newton > 0 ? linear / newton : 0.0;
  state.counters["unknowns"] = static_cast<double>(unknowns);
  state.counters["nnz_J"] = static_cast<double>(jac_nz);
  state.counters["nnz_LU"] = static_cast<double>(lu_nz);
  state.counters["fill_ratio"] = jac_nz ? static_cast<double>(lu_nz) / static_cast<double>(jac_nz) : 0.0;
}
BENCHMARK(BM_Column30x10)->Arg(0)->Arg(1)->ArgName("general")->Unit(benchmark::kMillisecond);

// One Newton iteration (one attempt, careful steps: residuals, Jacobian,
// the sparse LU with its analysis, the line search) of a column of N
// stages, 10 components, feed mid-column, from its initialisation: its
// cost per stage should not grow with N.
void BM_ColumnIteration(benchmark::State& state) {
  const int stages = static_cast<int>(state.range(0));
  const FlashBlock block = state.range(1) ? FlashBlock::general : FlashBlock::two_phase;
  static ModelLibrary lib(QEV_LIBRARY_PATH);
  const FlowsheetCase c = column_case(block, stages);
  const std::vector<int64_t> comps = install_thermo(c.components, c.thermo);
  Flowsheet fs(c, lib, comps);
  fs.build();
  const std::vector<double> start = fs.sys.x;
  NewtonOptions one;
  one.retries = false;
  int64_t residual_passes = 0;
  for (auto _ : state) {
    fs.sys.x = start;
    const SolveResult r = solve(fs, 0.0, 1, one);
    residual_passes += r.residual_passes;
  }
  const double runs = static_cast<double>(state.iterations());
  // One residual pass alone (with its scaling), to split the iteration
  // into its line search's passes and the rest (Jacobian, LU, step).
  const auto r0 = std::chrono::steady_clock::now();
  for (int k = 0; k < 5; ++k) {
    fs.residual_pass();
    benchmark::DoNotOptimize(fs.scaled_residuals());
  }
  const double pass = std::chrono::duration<double>(std::chrono::steady_clock::now() - r0).count() / 5;
  state.counters["residual_passes"] = static_cast<double>(residual_passes) / runs;
  state.counters["us_per_stage_and_residual_pass"] = 1e6 * pass / stages;
  state.counters["us_per_stage"] =
      benchmark::Counter(static_cast<double>(stages), benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_ColumnIteration)
    ->ArgsProduct({{10, 30, 60, 120, 200}, {0, 1}})
    ->ArgNames({"stages", "general"})
    ->Unit(benchmark::kMillisecond);

// The absorber of examples/columns/absorber.json (Peng-Robinson, lean oil
// on the top stage, rich gas on the bottom one, no condenser, no reboiler,
// no pressure drop) with N stages, from its own initialisation: the build
// with its initialisation (every stage adiabatic: the host flashes' sweeps)
// against the Newton solve, and the host flashes it takes.
FlowsheetCase absorber_case(int stages) {
  FlowsheetCase f;
  for (const char* id : {"METHANE", "PROPANE", "NHEXANE", "NOCTANE"}) {
    ComponentSpec c;
    c.id = id;
    c.table_number = refhost::thermo::find_component(id);
    f.components.push_back(c);
  }
  f.thermo.model = Model::peng_robinson;
  for (const char* n : {"LEAN", "RICH", "LEANGAS", "RICHOIL"}) {
    StreamSpec s;
    s.name = n;
    s.field = "streams";
    f.streams.push_back(s);
  }
  auto feed = [](const char* name, const char* field, const char* out, std::vector<double> flows, double t,
                 double p) {
    UnitSpec u;
    u.name = name;
    u.type = "feed";
    u.field = field;
    u.outlets = {out};
    u.flows = std::move(flows);
    u.t = t;
    u.p = p;
    return u;
  };
  UnitSpec col;
  col.name = "A1";
  col.type = "column";
  col.field = "units[2]";
  col.inlets = {"LEAN", "RICH"};
  col.outlets = {"LEANGAS", "RICHOIL"};
  ColumnSpec cs;
  cs.stages = stages;
  cs.feed_stages = {1, stages};
  cs.condenser = Condenser::none;
  cs.reboiler = false;
  cs.top_pressure = 1e6;
  col.column = cs;
  f.units = {feed("OIL", "units[0]", "LEAN", {0.0, 0.0, 0.05, 0.25}, 320, 1e6),
             feed("GAS", "units[1]", "RICH", {0.7, 0.3, 0.0, 0.0}, 400, 1.05e6), col};
  return f;
}

void BM_Absorber(benchmark::State& state) {
  static ModelLibrary lib(QEV_LIBRARY_PATH);
  const FlowsheetCase c = absorber_case(static_cast<int>(state.range(0)));
  const std::vector<int64_t> comps = install_thermo(c.components, c.thermo);
  double setup = 0, newton = 0;
  int64_t flashes = 0, iterations = 0;
  const SolverSpec command;
  for (auto _ : state) {
    const int64_t f0 = initialisation_clock().flashes;
    const auto b0 = std::chrono::steady_clock::now();
    Flowsheet fs(c, lib, comps);
    fs.build();
    setup += std::chrono::duration<double>(std::chrono::steady_clock::now() - b0).count();
    flashes += initialisation_clock().flashes - f0;
    const auto t0 = std::chrono::steady_clock::now();
    const SolveResult r = solve(fs, command.tolerance, command.max_iterations, NewtonOptions::for_flowsheets());
    newton += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!r.converged) {
      state.SkipWithError(r.message.c_str());
      break;
    }
    iterations += r.iterations;
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["ms_build_and_initialise"] = 1e3 * setup / runs;
  state.counters["ms_newton"] = 1e3 * newton / runs;
  state.counters["initialise_over_newton"] = newton > 0 ? setup / newton : 0.0;
  state.counters["host_flashes"] = static_cast<double>(flashes) / runs;
  state.counters["newton_iterations"] = static_cast<double>(iterations) / runs;
}
BENCHMARK(BM_Absorber)->Arg(30)->Arg(60)->Arg(100)->Arg(500)->ArgName("stages")->Unit(benchmark::kMillisecond);

}  // namespace

