// Cost of the two-phase flash block's residuals and Jacobian and of its two
// derivative routines, NC = 2, 10, 44, on two hosts:
//   scripted: every property service answers a constant and records nothing,
//             so the figures are the library's own cost (reported per
//             Jacobian non-zero as well);
//   pr:       the reference Peng-Robinson thermodynamics (hydrocarbons, and
//             copies of them with shifted critical constants past the eleven
//             bundled ones), at the block's own initialisation.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "qev/qev.h"
#include "refhost/control.h"
#include "refhost/scripted.h"
#include "refhost/thermo.h"

namespace {

namespace th = refhost::thermo;
// The host is a template argument of the benchmarks below, so it shows in the name each of them is
// registered under.
enum class Host { scripted, pr };

// A block with the temperature a host variable and everything else local.
struct Block {
  // The order matters: the process-wide host is cleared and chosen first, then variable numbers
  // and buffers are set, since call() hands the library raw pointers into them. Mode 0 runs while
  // x is still zero; the feed flows (summing to 1), the pressure and the temperature must be in
  // place before mode 3, which initialises the block from them.
  Block(int64_t n, Host host) : nc(n) {
    refhost::set_backend(nullptr);
    refhost::reset();
    if (host == Host::pr) {
      th::install();
      method = 3;
    } else {
      refhost::scripted().record = false;
      refhost::scripted().reply = nullptr;
      refhost::scripted().constant = refhost::Reply{};
      refhost::scripted().constant.value = 1.5;
      refhost::scripted().flash_result.comps.clear();
    }
    for (int64_t i = 1; i <= n; ++i) comps.push_back(component(i, host));
    // Variable numbers count from 1, hence the -1 wherever x is indexed by them. For n = 10 the
    // flows are variables 1 to 10, hf is 11, p is 12 and the temperature is 13.
    hf = n + 1, p = n + 2, idx[0] = n + 3;
    const size_t nvar = static_cast<size_t>(lv0 + 8 * n + 40);
    x.assign(nvar, 0.0), scales.assign(nvar, 1.0);
    upper = lower = step = x;
    res.assign(static_cast<size_t>(4 * n + 9), 0.0), eq_scales = res;
    values.assign(static_cast<size_t>(nonzeros()), 0.0);
    ywork.assign(static_cast<size_t>(n), 0.0), xwork = ywork;
    call(0);
    for (int64_t i = 1; i <= n; ++i) x[static_cast<size_t>(i - 1)] = 1.0 / static_cast<double>(n);
    x[static_cast<size_t>(p - 1)] = 10e5;
    x[static_cast<size_t>(idx[0] - 1)] = 330.0;
    call(3);  // scales, the initialisation (a scripted one leaves a split of zeros), bounds
    if (host == Host::scripted) {
      // A two-phase state with every flow positive.
      for (size_t k = static_cast<size_t>(lv0); k < nvar; ++k) x[k] = 0.5;
    }
  }

  // Past 11 the bundled components are reused in turn: i = 12 copies component 1 with tc times
  // 1.02, i = 23 copies it again with tc times 1.04, so no two copies of one component are equal.
  // An identifier already defined for an earlier block is looked up and reused, not defined again.
  static int64_t component(int64_t i, Host host) {
    if (host == Host::scripted) return i;
    const int64_t base = (i - 1) % 11 + 1;
    if (i <= 11) return base;
    const std::string id = "TPCOPY" + std::to_string(i);
    if (const int64_t c = th::find_component(id)) return c;
    th::ComponentData d = *th::component(base);
    d.id = id;
    d.tc *= 1.0 + 0.02 * static_cast<double>((i - 1) / 11);
    return th::define_component(d);
  }

  // The three counters start afresh on each call, so repeated calls begin at the same places of
  // the residuals, the Jacobian values and the local variables instead of running on past the
  // buffers.
  void call(int64_t mode) {
    int64_t eq = 0, lv = lv0, nz = 0;
    QEV_2FLSET(&nc, &method, &stream, comps.data(), &nw, label, nullptr, &f1, &hf, &p, &diag,
               &pert, &flash_int, &code, &mode, nullptr, &idx[0], &idx[1], &idx[2], &idx[3],
               &idx[4], &idx[5], &idx[6], &idx[7], &idx[8], x.data(), scales.data(), &eq, &lv,
               &nz, ywork.data(), xwork.data(), nullptr, nullptr, nullptr, nullptr, upper.data(),
               lower.data(), step.data(), eq_scales.data(), res.data(), values.data());
  }
  // Both sizes the values buffer and divides the Jacobian's time: n = 2 gives 2 * 27 + 23 = 77, n
  // = 10 gives 10 * 51 + 23 = 533.
  int64_t nonzeros() const { return nc * (3 * nc + 21) + 23; }
  int64_t base() const { return lv0 + 8 + 2 * nc; }  // every argument but T local

  int64_t nc, method = 1, stream = 1, diag = 0, flash_int = 0, code = 2, nw = 7;
  // Variables up to lv0 belong to the host and the block's locals follow, so n + 3 must not exceed
  // 100. At n = 44 the highest host variable is 47; n = 97 is the largest that fits.
  int64_t lv0 = 100, f1 = 1, hf = 0, p = 0;
  int64_t idx[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  double pert = 1.0;
  char label[4] = {'B', '1', ' ', ' '};
  std::vector<int64_t> comps;
  std::vector<double> x, scales, upper, lower, step, res, eq_scales, values, ywork, xwork;
};

// The rate is nnz times iterations over time, and inverting it gives the time spent on one
// non-zero: a call of 770 ns with 77 non-zeros reports 10 ns.
void per_nonzero(benchmark::State& state, int64_t nnz) {
  state.counters["nonzeros"] = static_cast<double>(nnz);
  state.counters["per_nonzero"] = benchmark::Counter(
      static_cast<double>(nnz),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Building and initialising the block stays outside the timed loop, so only the mode 4 call is
// measured.
template <Host H>
void BM_TwoPhaseResidual(benchmark::State& state) {
  Block b(state.range(0), H);
  for (auto _ : state) {
    b.call(4);
    benchmark::DoNotOptimize(b.res.data());
  }
}

template <Host H>
void BM_TwoPhaseJacobian(benchmark::State& state) {
  Block b(state.range(0), H);
  for (auto _ : state) {
    b.call(5);
    benchmark::DoNotOptimize(b.values.data());
  }
  per_nonzero(state, b.nonzeros());
}

template <Host H>
void BM_KValueDerivatives(benchmark::State& state) {
  Block b(state.range(0), H);
  const int64_t n = b.nc;
  const double a = 0.001;
  // With n = 10, base() is 128, so k1 is 130 and r1 is 140, exactly n further on.
  int64_t k1 = b.base() + 2, r1 = b.base() + n + 2, t = b.idx[0];
  int64_t out[6];
  std::vector<double> scratch(static_cast<size_t>(4 * n));
  for (auto _ : state) {
    int64_t eq = 0, nz = 0;
    QEV_DKVLDX(&b.nc, &b.method, b.comps.data(), &b.diag, &a, nullptr, &b.f1, &r1, &k1, &b.p,
               &t, b.x.data(), b.scales.data(), &eq, &nz, b.ywork.data(), b.xwork.data(),
               scratch.data(), b.values.data(), &out[0], &out[1], &out[2], &out[3], &out[4],
               &out[5]);
    benchmark::DoNotOptimize(b.values.data());
  }
  per_nonzero(state, n * (3 * n + 2));
}

template <Host H>
void BM_EnthalpyFlowDerivatives(benchmark::State& state) {
  Block b(state.range(0), H);
  const int64_t n = b.nc, phase = 1;
  const double a = 0.001;
  // idx[3] starts as 0 and is filled in by the block's own calls; turning its sign gives the
  // positive variable number passed here.
  int64_t v1 = -b.idx[3], t = b.idx[0];
  int64_t out[3];
  std::vector<double> scratch(static_cast<size_t>(n));
  for (auto _ : state) {
    int64_t eq = 0, nz = 0;
    QEV_DENFLDX(&b.nc, &phase, &b.method, b.comps.data(), &b.diag, &a, nullptr, &v1, &b.p, &t,
                b.x.data(), nullptr, &eq, &nz, b.ywork.data(), scratch.data(), b.values.data(),
                &out[0], &out[1], &out[2]);
    benchmark::DoNotOptimize(b.values.data());
  }
  per_nonzero(state, n + 2);
}

BENCHMARK(BM_TwoPhaseResidual<Host::scripted>)->Arg(2)->Arg(10)->Arg(20)->Arg(44);
BENCHMARK(BM_TwoPhaseJacobian<Host::scripted>)->Arg(2)->Arg(10)->Arg(20)->Arg(44);
BENCHMARK(BM_KValueDerivatives<Host::scripted>)->Arg(2)->Arg(10)->Arg(20)->Arg(44);
BENCHMARK(BM_EnthalpyFlowDerivatives<Host::scripted>)->Arg(2)->Arg(10)->Arg(20)->Arg(44);
BENCHMARK(BM_TwoPhaseResidual<Host::pr>)->Arg(2)->Arg(10)->Arg(44);
BENCHMARK(BM_TwoPhaseJacobian<Host::pr>)->Arg(2)->Arg(10)->Arg(44);
BENCHMARK(BM_KValueDerivatives<Host::pr>)->Arg(2)->Arg(10)->Arg(44);
BENCHMARK(BM_EnthalpyFlowDerivatives<Host::pr>)->Arg(2)->Arg(10)->Arg(44);

}  // namespace
