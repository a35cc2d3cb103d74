// The flowsheet engine on a chain of N flash drums in series on the vapour
// (N = 1, 10, 50, 200), NC = 10, Peng-Robinson, two-phase blocks:
//   Solve:     build (structure analysis and initialisation included) and
//              the Newton method, with its iteration count;
//   Iteration: one Newton iteration from the same start (residuals,
//              Jacobian, scaling, sparse LU with its analysis, line search;
//              one attempt, no retries), with the shares
//              of the host's property services, the library's own code and
//              the linear algebra. Its cost per unit should not grow with N.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "flowsheet/flowsheet.h"
#include "flowsheet/host.h"
#include "flowsheet/recovery.h"

namespace {

using namespace qevfs;

const char* kComponents[] = {"NITROGEN", "METHANE", "ETHANE", "PROPANE", "IBUTANE",
                             "NBUTANE",  "NPENTANE", "NHEXANE", "NHEPTANE", "CO2"};
const double kFeed[] = {0.02, 0.62, 0.12, 0.08, 0.03, 0.04, 0.03, 0.02, 0.01, 0.03};

FlowsheetCase chain(int n) {
  FlowsheetCase c;
  for (const char* id : kComponents) {
    ComponentSpec s;
    s.id = id;
    s.table_number = refhost::thermo::find_component(id);
    c.components.push_back(s);
  }
  c.thermo.model = refhost::thermo::Model::peng_robinson;
  UnitSpec feed;
  feed.name = "FEED";
  feed.type = "feed";
  feed.field = "units[0]";
  feed.outlets = {"S0"};
  feed.flows.assign(std::begin(kFeed), std::end(kFeed));
  feed.t = 280.0;
  feed.p = 4.0e6;
  c.units.push_back(feed);
  for (int k = 1; k <= n; ++k) {
    UnitSpec d;
    d.name = "D" + std::to_string(k);
    d.type = "flash";
    d.field = "units[" + std::to_string(k) + "]";
    d.inlets = {"S" + std::to_string(k - 1)};
    d.outlets = {"S" + std::to_string(k), "L" + std::to_string(k)};
    d.t = 250.0 - 40.0 * k / n;
    d.p = 4.0e6;
    c.units.push_back(d);
  }
  for (const UnitSpec& u : c.units)
    for (const std::string& s : u.outlets) {
      StreamSpec st;
      st.name = s;
      st.field = u.field;
      c.streams.push_back(st);
    }
  return c;
}

struct Chain {
  explicit Chain(int n) : kase(chain(n)) {
    comps = install_thermo(kase.components, kase.thermo);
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

void Solve(benchmark::State& state) {
  Chain c(static_cast<int>(state.range(0)));
  int iterations = 0;
  bool converged = true;
  for (auto _ : state) {
    auto fs = c.built();
    const SolveResult r = solve(*fs, 1e-10, 50);
    iterations = r.iterations;
    converged &= r.converged;
  }
  state.counters["newton_iterations"] = iterations;
  state.counters["converged"] = converged;
}

void Iteration(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Chain c(n);
  auto fs = c.built();
  const std::vector<double> start = fs->sys.x;
  service_clock() = ServiceClock{};
  c.lib->seconds = 0;
  solver_clock().seconds = 0;
  double total = 0;
  NewtonOptions one;
  one.retries = false;
  for (auto _ : state) {
    fs->sys.x = start;
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(solve(*fs, 0.0, 1, one));
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  const double services = service_clock().seconds, library = c.lib->seconds - services;
  state.counters["equations"] = static_cast<double>(fs->sys.neq);
  state.counters["per_unit_us"] = benchmark::Counter(1e6 * total / n / static_cast<double>(state.iterations()));
  state.counters["services_pct"] = 100 * services / total;
  state.counters["library_pct"] = 100 * library / total;
  state.counters["linear_algebra_pct"] = 100 * solver_clock().seconds / total;
}

}  // namespace

BENCHMARK(Solve)->Arg(1)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(Iteration)->Arg(1)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
