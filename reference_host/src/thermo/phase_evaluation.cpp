// The per-phase evaluation with analytic derivatives by T, P and each entry
// of the (unnormalised) composition vector, for the property-model library.
#include <algorithm>
#include <cmath>

#include "peng_robinson.h"
#include "thermo_internal.h"

namespace refhost::thermo {
namespace {

using namespace detail;

constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kD1 = 1.0 + kSqrt2, kD2 = 1.0 - kSqrt2;

// evaluate_simple accumulates h, v and their derivatives with +=, so they must start at zero. It
// also leaves the entries that a phase or model does not affect as they are set here, such as phi
// = 1 for an ideal vapour. Only the first n entries are written.
void clear(PhaseEvaluation* out, int64_t n) {
  out->n = n;
  out->h = out->dh_dt = out->dh_dp = 0.0;
  out->v = out->dv_dt = out->dv_dp = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    out->phi[i] = 1.0;
    out->dphi_dt[i] = out->dphi_dp[i] = 0.0;
    out->dh_dc[i] = out->dv_dc[i] = 0.0;
    for (int64_t j = 0; j < n; ++j) out->dphi_dc[i][j] = 0.0;
  }
}

bool evaluate_simple(Phase ph, Model m, double t, double p, const double* c, int64_t n,
                     const int64_t* comps, PhaseEvaluation* out) {
  const double R = kGasConstant;
  // Constant K-values carry no vapour pressure curve of their own, so the liquid enthalpy of that
  // model takes its heat of vaporisation from the ideal one.
  const Model sat_model = m == Model::wilson ? Model::wilson : Model::ideal;
  for (int64_t i = 0; i < n; ++i) {
    const Component& k = *component(comps[i]);
    double hi = h_ideal_gas(k, t), cpi = R * cp_over_r(k, t);
    if (ph == Phase::liquid) {
      const Saturation sat = saturation(k, t, sat_model);
      // Clausius-Clapeyron: sat.d1 is d ln Ps/dT, so R T^2 d1 is the heat of vaporisation taken
      // off the ideal-gas enthalpy. The next line is its derivative by T, by the product rule.
      hi -= R * t * t * sat.d1;
      cpi -= R * (2.0 * t * sat.d1 + t * t * sat.d2);
      if (m == Model::constant_k) {
        // The vapour phi stays 1, so the ratio of liquid to vapour phi is K itself. Its T and P
        // derivatives remain zero.
        out->phi[i] = constant_k(comps[i]);
      } else {
        out->phi[i] = std::exp(sat.ln_ps) / p;
        out->dphi_dt[i] = out->phi[i] * sat.d1;
        out->dphi_dp[i] = -out->phi[i] / p;
      }
      double vi, dvi;
      rackett(k, t, &vi, &dvi);
      // The liquid volume is linear in c and does not depend on pressure, so dv_dp keeps its zero.
      out->v += c[i] * vi;
      out->dv_dt += c[i] * dvi;
      out->dv_dc[i] = vi;
    }
    out->h += c[i] * hi;
    out->dh_dt += c[i] * cpi;
    out->dh_dc[i] = hi;
  }
  if (ph == Phase::vapour) {
    // This volume does not depend on c, so dv_dc stays zero.
    out->v = R * t / p;
    out->dv_dt = R / p;
    out->dv_dp = -out->v / p;
  }
  return true;
}

// The rates of change of T, P, a, b, N and the ideal-gas enthalpy when one input moves by a unit
// step. Fields left at zero are those the input does not affect.
struct Direction {
  double dt = 0, dp = 0, da = 0, db = 0, dn = 0, dh_ideal = 0;
};

bool evaluate_pr_full(Phase ph, double t, double p, const double* c, int64_t n,
                      const int64_t* comps, PhaseEvaluation* out, bool stable = false) {
  const double R = kGasConstant;
  PRMixture m;
  pr_mixture(t, p, c, n, comps, true, &m);
  // Written as a negation so that NaN is refused too. The caller then gets the values set by
  // clear.
  if (!(m.a > 0.0 && m.b > 0.0)) return false;
  PRRoot root;
  // A false result does not end the evaluation: everything below is still computed on root.z, and
  // the flag is returned at the end.
  const bool ok = pr_phase_root(ph, m.A, m.B, stable, &root, stable);
  const double z = root.z;
  const double A = m.A, B = m.B, a = m.a, b = m.b;
  const double L = std::log((z + kD1 * B) / (z + kD2 * B));
  const double E = a / (2.0 * kSqrt2 * b * R * t);
  const double k = 1.0 / (2.0 * kSqrt2 * b);
  // N = T da/dT - a is the factor of the enthalpy departure, and N k L is its attractive part.
  const double N = t * m.da - a;

  double hig = 0.0, cpig = 0.0, hig_i[kMaxComponents];
  double lnphi[kMaxComponents], Q[kMaxComponents];
  for (int64_t i = 0; i < n; ++i) {
    const Component& comp = *component(comps[i]);
    hig_i[i] = h_ideal_gas(comp, t);
    hig += c[i] * hig_i[i];
    cpig += c[i] * R * cp_over_r(comp, t);
    Q[i] = 2.0 * m.psi[i] / a - m.b_i[i] / b;
    lnphi[i] = m.b_i[i] / b * (z - 1.0) - std::log(z - B) - E * Q[i] * L;
    out->phi[i] = std::exp(lnphi[i]);
  }
  out->h = hig + R * t * (z - 1.0) + N * k * L;
  out->v = z * R * t / p;

  // Derivatives along one direction; dpsi(i) gives d psi_i along it.
  auto along = [&](const Direction& d, auto dpsi, double* dlnphi, double* dh, double* dv) {
    // A is proportional to a P / T^2 and B to b P / T, so their relative changes are sums of the
    // relative changes of the factors.
    const double dA = A * (d.da / a + d.dp / p - 2.0 * d.dt / t);
    const double dB = B * (d.db / b + d.dp / p - d.dt / t);
    // The chain rule goes through the root's own partials, so the same code serves a real root and
    // a pseudo-root.
    const double dz = root.z_a * dA + root.z_b * dB;
    const double dL = (dz + kD1 * dB) / (z + kD1 * B) - (dz + kD2 * dB) / (z + kD2 * B);
    const double dE = E * (d.da / a - d.db / b - d.dt / t);
    for (int64_t i = 0; i < n; ++i) {
      const double bi = m.b_i[i];
      const double dQ = 2.0 * dpsi(i) / a - 2.0 * m.psi[i] * d.da / (a * a) + bi * d.db / (b * b);
      dlnphi[i] = bi * (dz / b - (z - 1.0) * d.db / (b * b)) - (dz - dB) / (z - B) -
                  (dE * Q[i] * L + E * dQ * L + E * Q[i] * dL);
    }
    *dh = d.dh_ideal + R * (z - 1.0) * d.dt + R * t * dz + (d.dn - N * d.db / b) * k * L + N * k * dL;
    *dv = R / p * (t * dz + z * d.dt) - out->v * d.dp / p;
  };

  double dl[kMaxComponents];
  Direction dt_dir;
  dt_dir.dt = 1.0;
  dt_dir.da = m.da;
  // With N = T a' - a, dN/dT = a' + T a'' - a' = T a''. This is why pr_mixture is asked for the
  // second derivative. b does not depend on T, so db stays zero.
  dt_dir.dn = t * m.d2a;
  dt_dir.dh_ideal = cpig;
  along(dt_dir, [&](int64_t i) { return m.dpsi[i]; }, dl, &out->dh_dt, &out->dv_dt);
  for (int64_t i = 0; i < n; ++i) out->dphi_dt[i] = out->phi[i] * dl[i];

  Direction dp_dir;
  // a, b, N and psi do not depend on P, so pressure acts only through A, B and the explicit P in
  // v.
  dp_dir.dp = 1.0;
  along(dp_dir, [](int64_t) { return 0.0; }, dl, &out->dh_dp, &out->dv_dp);
  for (int64_t i = 0; i < n; ++i) out->dphi_dp[i] = out->phi[i] * dl[i];

  for (int64_t j = 0; j < n; ++j) {
    Direction dc;
    // Each c[j] moves alone, with no renormalisation. For two components a = c1^2 a11 + 2 c1 c2
    // a12 + c2^2 a22, so da/dc1 = 2 (c1 a11 + c2 a12) = 2 psi_1. In the same way d psi_i / dc_j is
    // a_ij, which the lambda below returns.
    dc.da = 2.0 * m.psi[j];
    dc.db = m.b_i[j];
    dc.dn = 2.0 * (t * m.dpsi[j] - m.psi[j]);
    dc.dh_ideal = hig_i[j];
    along(dc, [&](int64_t i) { return m.one_minus_k(i, j) * m.s[i] * m.s[j]; }, dl,
          &out->dh_dc[j], &out->dv_dc[j]);
    for (int64_t i = 0; i < n; ++i) out->dphi_dc[i][j] = out->phi[i] * dl[i];
  }
  // Finite values or a flag: a pseudo-root far from any fluid gives
  // fugacity coefficients beyond any double (clipped to e^+-700).
  bool finite = true;
  // Replaces NaN by 0 and an oversized or infinite value by the limit with its sign, and records
  // that the result was altered.
  auto keep = [&](double& v, double limit) {
    if (std::isfinite(v) && std::fabs(v) <= limit) return;
    v = std::isnan(v) ? 0.0 : std::copysign(limit, v);
    finite = false;
  };
  for (int64_t i = 0; i < n; ++i) {
    // The negated comparison catches NaN as well, which becomes phi = 1.
    if (!(std::fabs(lnphi[i]) <= 700.0)) {
      out->phi[i] = std::exp(std::isnan(lnphi[i]) ? 0.0 : std::copysign(700.0, lnphi[i]));
      finite = false;
    }
    keep(out->dphi_dt[i], 1e300);
    keep(out->dphi_dp[i], 1e300);
    keep(out->dh_dc[i], 1e300);
    keep(out->dv_dc[i], 1e300);
    for (int64_t j = 0; j < n; ++j) keep(out->dphi_dc[i][j], 1e300);
  }
  for (double* v : {&out->h, &out->dh_dt, &out->dh_dp, &out->v, &out->dv_dt, &out->dv_dp}) keep(*v, 1e300);
  return ok && finite;
}

}  // namespace

namespace detail {
// The root is chosen by Gibbs energy here, so the vapour argument does not decide the phase.
// Unlike evaluate_phase, n is not clamped and the state is not checked, so the caller must pass n
// within kMaxComponents.
bool evaluate_phase_stable(double t, double p, const double* c, int64_t n, const int64_t* comps,
                           PhaseEvaluation* out) {
  clear(out, n);
  return evaluate_pr_full(Phase::vapour, t, p, c, n, comps, out, true);
}
}  // namespace detail

bool evaluate_phase(Phase ph, double t, double p, const double* c, int64_t n,
                    const int64_t* comps, int64_t selector, PhaseEvaluation* out) {
  const int64_t nn = std::clamp<int64_t>(n, 0, kMaxComponents);
  // Done before any check, so out holds defined values even when the state is refused.
  clear(out, nn);
  Model m;
  // A refused selector does not end the call; it only makes the return value false.
  bool ok = model_from_selector(selector, &m);
  if (!usable_state(t, p, c, n, comps)) return false;
  if (m == Model::peng_robinson) return evaluate_pr_full(service_phase(ph, m), t, p, c, nn, comps, out) && ok;
  return evaluate_simple(ph, m, t, p, c, nn, comps, out) && ok;
}

}  // namespace refhost::thermo
