// Phase properties for the model library from the reference thermodynamics.
#include <cmath>

#include "plib_internal.h"
#include "refhost/thermo.h"

namespace refhost::plib_detail {

bool evaluate(Phase ph, double t, double p, const double* c, int64_t n, const int64_t* comps,
              int64_t selector, PhaseResult* out) {
  out->n = n;
  if (n < 0 || n > kMaxN) return false;
  static thermo::PhaseEvaluation e;  // large: kept out of the stack
  double s = 0.0;
  for (int64_t i = 0; i < n; ++i) s += c[i];
  const bool normalise = s > 1e-30;
  double u[kMaxN];
  for (int64_t i = 0; i < n; ++i) u[i] = normalise ? c[i] / s : c[i];
  const bool ok = thermo::evaluate_phase(ph, t, p, u, n, comps, selector, &e);

  const int64_t w = n + 2;
  // One property's block from its derivatives by t, p and u: with
  // u = c / s, d/dc_j = (d/du_j - sum_k u_k d/du_k) / s.
  auto block = [&](double* b, double dt, double dp, const double* du) {
    b[0] = dt;
    b[1] = dp;
    double mean = 0.0;
    if (normalise)
      for (int64_t k = 0; k < n; ++k) mean += u[k] * du[k];
    const double scale = normalise ? 1.0 / s : 1.0;
    for (int64_t j = 0; j < n; ++j) b[2 + j] = (du[j] - mean) * scale;
  };
  out->h = e.h;
  out->v = e.v;
  block(out->blocks, e.dv_dt, e.dv_dp, e.dv_dc);
  block(out->blocks + w, e.dh_dt, e.dh_dp, e.dh_dc);
  for (int64_t i = 0; i < n; ++i) {
    out->phi[i] = e.phi[i];
    block(out->blocks + (i + 2) * w, e.dphi_dt[i], e.dphi_dp[i], e.dphi_dc[i]);
  }
  return ok;
}

}  // namespace refhost::plib_detail
