// Cost of the general flash block's residual and Jacobian per call on the
// Peng-Robinson host, n = 2, 10, 44, at a two-phase state set up by the
// block's own initialisation. The figures include the property-model
// library's work (phase properties and their derivatives, its own rows).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "qev/host_services.h"
#include "qev/qev.h"
#include "refhost/control.h"
#include "refhost/thermo.h"
#include "support/general_flash_block.h"

namespace {

// n components: the bundled hydrocarbons first, then host-defined copies of
// them under new identifiers (the bundled table has 22 components).
std::vector<int64_t> components(int64_t n) {
  static const int64_t hydrocarbons[] = {3, 6, 1, 2, 4, 5, 7, 8, 9, 10, 11};
  std::vector<int64_t> c;
  for (int64_t i = 0; i < n; ++i) {
    const int64_t base = hydrocarbons[i % 11];
    if (i < 11) {
      c.push_back(base);
      continue;
    }
    refhost::thermo::ComponentData d = *refhost::thermo::component(base);
    d.id += "_" + std::to_string(i);
    d.tc *= 1.0 + 0.002 * static_cast<double>(i);
    c.push_back(refhost::thermo::define_component(d));
  }
  return c;
}

qevtest::GflBlock two_phase_block(int64_t n) {
  refhost::reset();
  refhost::thermo::reset_definitions();  // every set-up defines its components anew
  refhost::thermo::install();
  qevtest::GflBlock blk(components(n), 3);
  blk.arg(17) = n + 3;
  blk.dim();
  for (int64_t i = 0; i < n; ++i) blk.x[static_cast<size_t>(i)] = 1.0 + static_cast<double>(i % 5);
  blk.x[static_cast<size_t>(blk.hf - 1)] = -1.0e8;
  blk.x[static_cast<size_t>(blk.pressure - 1)] = 10e5;
  // The temperature, on a 5 K grid, whose flash gives a vapour fraction
  // nearest one half.
  std::vector<double> z(blk.x.begin(), blk.x.begin() + n);
  double best_t = 300.0, best = 2.0;
  for (double t = 150.0; t <= 700.0; t += 5.0) {
    refhost::thermo::FlashRequest req;
    req.spec = refhost::thermo::FlashSpec::t_p;
    req.t = t;
    req.p = 10e5;
    refhost::thermo::FlashResult r;
    if (!refhost::thermo::flash(blk.comps.data(), z.data(), n, 3, req, &r)) continue;
    if (std::fabs(r.vf - 0.5) < best) best = std::fabs(r.vf - 0.5), best_t = t;
  }
  blk.x[static_cast<size_t>(n + 3 - 1)] = best_t;
  qevtest::GflBlock::HostVectors h;
  blk.set(3, h);
  return blk;
}

void BM_GeneralFlashResidual(benchmark::State& state) {
  qevtest::GflBlock blk = two_phase_block(state.range(0));
  std::vector<double> r(static_cast<size_t>(blk.equations() + 8));
  for (auto _ : state) {
    int64_t eq = 0, lv = blk.c0;
    QEV_GFLRES(&blk.n, blk.option_record, blk.comps.data(), &blk.feed, &blk.hf,
               &blk.pressure, &blk.diag, &blk.option, &blk.idx[0], &blk.idx[1], &blk.idx[2],
               &blk.idx[3], &blk.idx[4], &blk.idx[5], &blk.idx[6], &blk.idx[7], &blk.idx[8],
               blk.x.data(), &lv, &eq, blk.y_out.data(), blk.x_out.data(), r.data());
    benchmark::DoNotOptimize(r.data());
  }
  state.counters["equations"] = static_cast<double>(blk.equations());
  state.counters["vapour_fraction"] = blk.x[static_cast<size_t>(blk.pos(18) - 1)];
}

void BM_GeneralFlashJacobian(benchmark::State& state) {
  qevtest::GflBlock blk = two_phase_block(state.range(0));
  std::vector<double> v(static_cast<size_t>(blk.nonzeros() + 8));
  double cell = 0.0;
  for (auto _ : state) {
    int64_t eq = 0, lv = blk.c0, nz = 0;
    QEV_GFLJAC(&blk.n, blk.option_record, blk.comps.data(), &blk.feed, &blk.hf,
               &blk.pressure, &blk.diag, &cell, &blk.option, &blk.idx[0], &blk.idx[1],
               &blk.idx[2], &blk.idx[3], &blk.idx[4], &blk.idx[5], &blk.idx[6], &blk.idx[7],
               &blk.idx[8], blk.x.data(), nullptr, &eq, &lv, &nz, nullptr, nullptr, v.data());
    benchmark::DoNotOptimize(v.data());
  }
  state.counters["nonzeros"] = static_cast<double>(blk.nonzeros());
}

void BM_GeneralFlashScaleJacobian(benchmark::State& state) {
  const int64_t n = state.range(0);
  std::vector<double> v(static_cast<size_t>(2 * n * n + 30 * n + 54), 1.0);
  const int64_t zero = 0;
  const double settings[6] = {100.0, 300.0, 1.0e7, 1.0, 1.0e5, 1.0};
  for (int k = 0; k < 6; ++k) HOST_SCALE_SETTINGS[k] = settings[k];
  for (auto _ : state) {
    int64_t eq = 0, lv = 0, nz = 0;
    QEV_GFLSCLJ(&n, &zero, &zero, &zero, &zero, &zero, &zero, &zero, &zero, &zero, &zero,
                &zero, &zero, &zero, nullptr, &eq, &lv, &nz, v.data());
    benchmark::DoNotOptimize(v.data());
  }
}

BENCHMARK(BM_GeneralFlashResidual)->Arg(2)->Arg(10)->Arg(44);
BENCHMARK(BM_GeneralFlashJacobian)->Arg(2)->Arg(10)->Arg(44);
BENCHMARK(BM_GeneralFlashScaleJacobian)->Arg(2)->Arg(10)->Arg(44);

}  // namespace
