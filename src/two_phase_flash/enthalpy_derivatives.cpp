// One enthalpy-flow row of the two-phase flash Jacobian: derivatives of
// S·h(T, P, flows / S) by the phase's component flows (forward differences,
// or the pure components' enthalpies when the phase has no flow), by the
// pressure (forward difference) and by the temperature (the host's own).
#include <cmath>

#include "host/diagnostics.h"
#include "host/services.h"
#include "protocol/array1.h"
#include "protocol/instruction_set.h"
#include "protocol/protocol.h"
#include "qev/host_services.h"
#include "two_phase_flash/two_phase_flash.h"

namespace qev::two_phase {
namespace {

// c := flows / sum, member by member.
QEV_INLINED inline void divide(double* __restrict c, const double* __restrict flows, int64_t n,
                               double sum) noexcept {
#pragma GCC unroll 2
  // There is no test for a zero sum here; the caller divides only when the sum is above 1e-30.
  for (int64_t m = 0; m < n; ++m) c[m] = flows[m] / sum;
}

// The routine itself, compiled into its baseline and its AVX2 version
// (protocol/instruction_set.h).
QEV_INLINED inline void denfldx_body(const int64_t* nc, const int64_t* phase, const int64_t* method,
                                     const int64_t* comps, const int64_t* diag, const double* a,
                                     const int64_t* flow1, const int64_t* ppos, const int64_t* tpos,
                                     const double* xv, int64_t* eq, int64_t* nz,
                                     const double* fallback, double* scratch, double* values,
                                     int64_t* first_out, int64_t* p_out, int64_t* t_out) noexcept {
  // Cells handed to the host.
  static double tcell, pcell, h0, h1, dhdt;
  static int64_t flag, ierr;
  static const int64_t pure_request[5] = {0, 1, 0, 0, 0};
  static double pure[10];

  const int64_t n = *nc;
  const host::Phase ph = host::phase_of(*phase);
  const bool liquid = ph == host::Phase::liquid;
  const Array1<const double> x(xv);
  const Array1 out(values);
  const int64_t z0 = *nz;
  auto flow = [&](int64_t i) QEV_INLINED { return x(*flow1 + i - 1); };

  auto report = [&] {
    // A failed evaluation is only reported: the derivative is still formed from whatever the
    // output cells hold.
    if (ierr == 0) return;
    host::report_conditions(host::RoutineId{"QEV_", "DENT"}, host::property_group(*diag),
                            liquid ? "ERROR IN LIQUID ENTHALPY EVALUATION.  CONDITIONS"
                                   : "ERROR IN VAPOR ENTHALPY EVALUATION.  CONDITIONS",
                            tcell, pcell, ". ENTHALPY",
                            "DERIVATIVES PASSED TO SOLVER WILL NOT BE ACCURATE.");
  };
  // Evaluates at whatever tcell, pcell, scratch and flag hold at the moment of the call, so each
  // step below sets those first.
  auto enthalpy = [&](double* h, double* second) QEV_INLINED {
    host::enthalpy(ph, &tcell, &pcell, scratch, nc, comps, method, diag, &flag, h, second, &ierr);
    report();
  };
  // Puts the unperturbed composition in scratch. A sum at or below 1e-30 takes the fallback
  // composition, which avoids dividing by a vanishing or negative total.
  auto set_base = [&](double s) QEV_INLINED {
    if (s > 1e-30) {
      for (int64_t i = 1; i <= n; ++i) scratch[i - 1] = flow(i) / s;
    } else {
      for (int64_t i = 0; i < n; ++i) scratch[i] = fallback[i];
    }
  };

  tcell = x(*tpos);
  pcell = x(*ppos);
  flag = 1;
  double s = 0.0;
  for (int64_t i = 1; i <= n; ++i) s += flow(i);
  set_base(s);
  // h0 is the base value that the flow and pressure differences below are taken from.
  enthalpy(&h0, &dhdt);
  *first_out = z0 + 1;

  const double aa = std::fabs(*a);
  const double s1 = std::fabs(HOST_SCALE_SETTINGS[0]);
  const double* const flows = x.at(*flow1);
  // At zero total flow, adding a little of component i makes a phase of pure i, so the derivative
  // of S·h by that flow is the component's own enthalpy.
  if (s <= 0.0) {  // no flow: the pure components' enthalpies
    for (int64_t i = 1; i <= n; ++i) {
      host::pure_thermo(ph, &tcell, &pcell, &comps[i - 1], method, diag, pure_request, pure, &ierr);
      report();
      out(z0 + i) = pure[1];
    }
  } else {
    for (int64_t i = 1; i <= n; ++i) {
      // Taking the larger of the flow and S1 keeps the step from vanishing for a component with no
      // flow. A flow of 2 with S1 = 10 and a = 0.00001 gives h = 0.0001.
      const double h = larger_magnitude(std::fabs(flows[i - 1]), s1) * aa;
      const double sp = s + h;
      if (sp > 1e-30) {
        // Raising one flow changes the total, so every member is divided again. Starting from
        // flows also removes the previous component's perturbation before member i is overwritten.
        divide(scratch, flows, n, sp);
        scratch[i - 1] = (flows[i - 1] + h) / sp;
      }
      enthalpy(&h1, &dhdt);
      // This is (sp * h1 - s * h0) / h rearranged, using sp = s + h. With s = 10, h = 0.1, h0 =
      // 1000 and h1 = 1001, both forms give 1101.
      out(z0 + i) = h0 + sp * (h1 - h0) / h;
    }
  }
  // The last perturbed composition must go before the pressure and temperature derivatives, which
  // hold the flows fixed.
  set_base(s);

  const double p0 = pcell;
  const double hp = larger_magnitude(std::fabs(p0), std::fabs(HOST_SCALE_SETTINGS[4])) * aa;
  pcell = p0 + hp;
  enthalpy(&h1, &dhdt);
  // Restored before the temperature derivative, which belongs to the unperturbed pressure.
  pcell = p0;
  out(z0 + n + 1) = s * (h1 - h0) / hp;
  *p_out = z0 + n + 1;

  // dhdt is used from this last call alone; the earlier calls pass the cell but their value is not
  // read.
  flag = 2;
  enthalpy(&h1, &dhdt);
  out(z0 + n + 2) = s * dhdt;
  *t_out = z0 + n + 2;

  *eq += 1;
  *nz = z0 + n + 2;
}

}  // namespace

// Adds one row of n + 2 non-zeros: the n flows, then pressure, then temperature. With n = 3 and
// *nz = 20 on entry, the flows take entries 21 to 23, pressure 24 and temperature 25; *nz ends at
// 25 and *eq grows by 1. The three output positions tell the caller where each part sits.
void denfldx(const int64_t* nc, const int64_t* phase, const int64_t* method, const int64_t* comps,
             const int64_t* diag, const double* a, const int64_t* flow1, const int64_t* ppos,
             const int64_t* tpos, const double* xv, int64_t* eq, int64_t* nz,
             const double* fallback, double* scratch, double* values, int64_t* first_out,
             int64_t* p_out, int64_t* t_out) noexcept {
  instruction_set::active_version<denfldx_body>()(nc, phase, method, comps, diag, a, flow1, ppos,
                                                  tpos, xv, eq, nz, fallback, scratch, values,
                                                  first_out, p_out, t_out);
}

}  // namespace qev::two_phase
