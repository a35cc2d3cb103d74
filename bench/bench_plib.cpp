// Cost of the reference property-model library's residual and Jacobian
// paths as the general flash drives them, Peng-Robinson, n = 2, 10, 44:
//   Residual:  PLIB_BEGIN, PLIB_THERMO, PLIB_FLASH, PLIB_END
//   Jacobian:  PLIB_BEGIN, PLIB_THERMO_DERIVS, PLIB_FLASH_JAC, PLIB_END
// "AtProduct": the phases sit at the product T and p (the library reuses the
// block's property values); "OwnState": they do not (the library evaluates
// both phases again at their own states).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "refhost/control.h"
#include "refhost/thermo.h"
#include "support/plib_case.h"

namespace {

qevtest::PlibFlash make_flash(int64_t n, bool own_state) {
  static const char* ids[] = {"METHANE", "ETHANE",  "PROPANE",  "NBUTANE",
                              "IBUTANE", "NPENTANE", "NHEXANE", "NHEPTANE",
                              "NOCTANE", "BENZENE", "TOLUENE"};
  std::vector<int64_t> comps;
  for (int64_t i = 0; i < n; ++i) comps.push_back(refhost::thermo::find_component(ids[i % 11]));
  qevtest::PlibFlash f(comps, 3);
  auto& l = f.l;
  f.at(l.T) = 300.0;
  f.at(l.P) = 2.0e6;
  f.at(l.F) = 1.0;
  double s = 0.0;
  for (int64_t i = 0; i < n; ++i) s += f.at(l.z + i) = 1.0 + 0.5 * std::sin(1.0 + i);
  for (int64_t i = 0; i < n; ++i) {
    f.at(l.z + i) /= s;
    f.at(l.x() + i) = f.at(l.z + i) * (1.0 + 0.3 * std::cos(2.0 + i));
    f.at(l.y() + i) = f.at(l.z + i) * (1.0 + 0.3 * std::sin(3.0 + 2 * i));
  }
  f.at(l.VF) = 0.4;
  f.phase_init();
  if (own_state) {
    f.at(l.tV()) += 0.5;
    f.at(l.tL()) -= 0.5;
  }
  return f;
}

void BM_PlibResidual(benchmark::State& state, bool own_state) {
  qevtest::PlibFlash f = make_flash(state.range(0), own_state);
  std::vector<double> res(f.rows());
  for (auto _ : state) {
    f.residuals(res.data());
    benchmark::DoNotOptimize(res.data());
  }
}

void BM_PlibJacobian(benchmark::State& state, bool own_state) {
  qevtest::PlibFlash f = make_flash(state.range(0), own_state);
  std::vector<double> jac(f.nonzeros());
  for (auto _ : state) {
    f.jacobian(jac.data());
    benchmark::DoNotOptimize(jac.data());
  }
}

BENCHMARK_CAPTURE(BM_PlibResidual, AtProduct, false)->Arg(2)->Arg(10)->Arg(44);
BENCHMARK_CAPTURE(BM_PlibResidual, OwnState, true)->Arg(2)->Arg(10)->Arg(44);
BENCHMARK_CAPTURE(BM_PlibJacobian, AtProduct, false)->Arg(2)->Arg(10)->Arg(44);
BENCHMARK_CAPTURE(BM_PlibJacobian, OwnState, true)->Arg(2)->Arg(10)->Arg(44);

}  // namespace
