// Cost of the molecular-weight block's residual and analytic Jacobian per
// call, NC = 2, 10, 44 (the host's average is a weighted sum read from the
// parameter store).
#include <benchmark/benchmark.h>

#include <vector>

#include "qev/qev.h"
#include "refhost/control.h"

namespace {

// Holds the inputs and output buffers for one molecular-weight block, which the two benchmarks
// pass by pointer to the library's Jacobian and residual routines. The constructor also writes the
// component weights into the host, so a Block must exist before either routine is called.
struct Block {
  // values has one entry more than there are components, matching the nc + 1 nonzeros reported
  // below.
  explicit Block(int64_t n) : nc(n), comps(n), x(n), work(n), values(n + 1) {
    for (int64_t i = 0; i < n; ++i) {
      // Component numbers start at 1: for n = 2 they are 1 and 2, with x of 1 and 2 and weights of
      // 10 and 13.
      comps[i] = i + 1;
      x[i] = 1.0 + static_cast<double>(i);
      refhost::set_molecular_weight(i + 1, 10.0 + 3.0 * static_cast<double>(i));
    }
  }
  int64_t nc;
  std::vector<int64_t> comps;
  std::vector<double> x, work, values;
  double m = 30.0, residual[2] = {0, 0};
};

void BM_MolecularWeightJacobian(benchmark::State& state) {
  Block b(state.range(0));
  for (auto _ : state) {
    int64_t eq = 0, lv = 0, nz = 0;
    QEV_MWJAC(&b.nc, b.comps.data(), b.x.data(), &b.m, &eq, &lv, &nz, b.work.data(),
              b.values.data());
    benchmark::DoNotOptimize(b.values.data());
  }
  state.counters["nonzeros"] = static_cast<double>(b.nc + 1);
}

void BM_MolecularWeightResidual(benchmark::State& state) {
  Block b(state.range(0));
  for (auto _ : state) {
    int64_t eq = 0, lv = 0, nz = 0;
    QEV_MWRES(&b.nc, b.comps.data(), b.x.data(), &b.m, &eq, &lv, &nz, b.work.data(),
              b.residual);
    benchmark::DoNotOptimize(b.residual);
  }
}

BENCHMARK(BM_MolecularWeightJacobian)->Arg(2)->Arg(10)->Arg(44);
BENCHMARK(BM_MolecularWeightResidual)->Arg(2)->Arg(10)->Arg(44);

}  // namespace
