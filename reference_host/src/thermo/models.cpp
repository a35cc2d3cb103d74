// The four property models on one phase: fugacity coefficients, enthalpy,
// entropy and volume with their temperature derivatives, and the full
// derivative set of the per-phase evaluation.
#include <algorithm>
#include <cmath>

#include "peng_robinson.h"
#include "thermo_internal.h"

namespace refhost::thermo {

// Selectors 1 to 4 are cast straight to Model. Any other value sets ideal and returns false, so
// callers can still compute with a valid model while carrying the failure in their result.
bool model_from_selector(int64_t selector, Model* m) {
  if (selector >= 1 && selector <= 4) {
    *m = static_cast<Model>(selector);
    return true;
  }
  *m = Model::ideal;
  return false;
}

const char* model_name(Model m) {
  switch (m) {
    case Model::ideal: return "ideal";
    case Model::wilson: return "wilson";
    case Model::peng_robinson: return "peng-robinson";
    case Model::constant_k: return "constant-k";
  }
  return "ideal";
}

namespace detail {
namespace {

constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kD1 = 1.0 + kSqrt2, kD2 = 1.0 - kSqrt2;

// Returns -R sum x ln x. Fractions at or below zero are skipped, because x ln x tends to 0 there
// and the logarithm is not finite. An equimolar pair gives 0.693 R.
double ideal_mixing(const double* x, int64_t n) {
  double s = 0.0;
  for (int64_t i = 0; i < n; ++i)
    if (x[i] > 0.0) s += x[i] * std::log(x[i]);
  return -kGasConstant * s;
}

// Ideal, wilson and constant-k models.
bool evaluate_activity_free(Phase ph, Model m, double t, double p, const double* x,
                            int64_t n, const int64_t* comps, unsigned what, Eval* out) {
  const double R = kGasConstant;
  // constant-k borrows the ideal model's saturation curve for its enthalpy, entropy and heat of
  // vaporisation; only its ln phi comes from the constant.
  const Model sat_model = m == Model::wilson ? Model::wilson : Model::ideal;
  double h = 0.0, cp = 0.0, s = 0.0, v = 0.0, dv = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    const Component& c = *component(comps[i]);
    const bool want_h = (what & (kH | kHT | kS)) != 0;
    const double hig = want_h ? h_ideal_gas(c, t) : 0.0;
    const double cpig = want_h ? R * cp_over_r(c, t) : 0.0;
    if (ph == Phase::vapour) {
      out->lnphi[i] = 0.0;
      out->dlnphi_dt[i] = 0.0;
      h += x[i] * hig;
      cp += x[i] * cpig;
      if (what & kS) s += x[i] * s_ideal_gas_t(c, t);
      continue;
    }
    const Saturation sat = saturation(c, t, sat_model);
    // Clausius-Clapeyron: dHvap = R T^2 dlnPs/dT. The next line is its temperature derivative by
    // the product rule, hence the need for sat.d2.
    const double dh_vap = R * t * t * sat.d1;
    const double ddh_vap = R * (2.0 * t * sat.d1 + t * t * sat.d2);
    if (m == Model::constant_k) {
      // The vapour's ln phi is 0 in these models, so the liquid's phi is K itself. The floor keeps
      // the logarithm finite (about -691) for a zero or negative constant.
      out->lnphi[i] = std::log(std::max(constant_k(comps[i]), 1e-300));
      out->dlnphi_dt[i] = 0.0;
    } else {
      // The liquid's phi is Ps/P: with Ps twice P, ln phi is 0.693 and K is 2.
      out->lnphi[i] = sat.ln_ps - std::log(p);
      out->dlnphi_dt[i] = sat.d1;
    }
    h += x[i] * (hig - dh_vap);
    cp += x[i] * (cpig - ddh_vap);
    // s_L = s_ig(T, P) - dHvap/T - R ln(Ps/P): the P terms cancel.
    if (what & kS)
      s += x[i] * (s_ideal_gas_t(c, t) - dh_vap / t - R * (sat.ln_ps - std::log(kReferenceP)));
    if (what & (kV | kVT)) {
      double vi, dvi;
      rackett(c, t, &vi, &dvi);
      v += x[i] * vi;
      dv += x[i] * dvi;
    }
  }
  if (ph == Phase::vapour) {
    v = R * t / p;
    dv = R / p;
    if (what & kS) s -= R * std::log(p / kReferenceP);
    out->z = 1.0;
  } else {
    // v is summed only when kV or kVT is requested; otherwise v and z of a liquid are both 0 here.
    out->z = p * v / (R * t);
  }
  if (what & kS) s += ideal_mixing(x, n);
  out->h = h;
  out->dh_dt = cp;
  out->s = s;
  out->v = v;
  out->dv_dt = dv;
  return true;
}

// A pseudo-root far from any fluid (a vapour asked of a heavy liquid at
// 100 MPa stands at Z in the thousands) gives fugacity coefficients beyond
// any double: such a state is flagged as not evaluable, and its values are
// clipped to finite ones (ln phi to +-700, the rest to 0 where not finite).
bool finite_or_flagged(int64_t n, unsigned what, Eval* out) {
  bool ok = true;
  // NaN becomes 0; an infinity or a magnitude above the limit becomes the limit with its sign
  // kept. Either case clears ok. A ln phi of 900 turns into 700, whose exponential (about 1e304)
  // still fits a double.
  auto keep = [&](double& v, double limit) {
    if (!std::isfinite(v)) {
      v = std::isnan(v) ? 0.0 : std::copysign(limit, v);
      ok = false;
    } else if (std::fabs(v) > limit) {
      v = std::copysign(limit, v);
      ok = false;
    }
  };
  if (what & (kPhi | kPhiT))
    for (int64_t i = 0; i < n; ++i) {
      keep(out->lnphi[i], 700.0);
      if (what & kPhiT) keep(out->dlnphi_dt[i], 1e300);
    }
  for (double* v : {&out->h, &out->dh_dt, &out->s, &out->ds_dt, &out->v, &out->dv_dt}) keep(*v, 1e300);
  return ok;
}

// Everything follows from one compressibility z: the mixture gives A and B, the root gives z with
// its partials by A and B, and the departures from the ideal gas are then built from z, B and L.
bool evaluate_pr(Phase ph, double t, double p, const double* x, int64_t n,
                 const int64_t* comps, unsigned what, Eval* out) {
  const double R = kGasConstant;
  PRMixture m;
  // The second derivative of a enters only dh_dt and ds_dt, both computed under kHT, so it is
  // requested only then.
  pr_mixture(t, p, x, n, comps, (what & kHT) != 0, &m);
  PRRoot root;
  const bool ok = pr_phase_root(ph, m.A, m.B, (what & kRealRoots) != 0, &root, (what & kStableRoot) != 0);
  const double z = root.z;
  out->z = z;
  out->pseudo = root.pseudo;
  const double B = m.B;
  // The arguments are the two factors of Z^2 + 2BZ - B^2. With z > B both are positive, the
  // smaller being above 0.58 B.
  const double L = std::log((z + kD1 * B) / (z + kD2 * B));
  // dZ/dT at fixed P and x.
  double dz = 0.0, dA = 0.0, dB = 0.0, dL = 0.0;
  if (what & (kPhiT | kHT | kVT)) {
    // A varies as a/T^2 and B as 1/T at fixed pressure. The chain rule through root.z_a and
    // root.z_b then gives dz, for a pseudo-root as well as a real one.
    dA = p / (R * R * t * t) * (m.da - 2.0 * m.a / t);
    dB = -B / t;
    dz = root.z_a * dA + root.z_b * dB;
    dL = (dz + kD1 * dB) / (z + kD1 * B) - (dz + kD2 * dB) / (z + kD2 * B);
  }
  if (what & (kPhi | kPhiT)) {
    const double E = m.a / (2.0 * kSqrt2 * m.b * R * t);
    const double dE = E * (m.da / m.a - 1.0 / t);
    for (int64_t i = 0; i < n; ++i) {
      const double bi = m.b_i[i] / m.b;
      // psi[i] is half the composition derivative of a, so a pure component has psi = a and bi =
      // 1, giving Q = 1 and the pure-fluid formula.
      const double Q = 2.0 * m.psi[i] / m.a - bi;
      out->lnphi[i] = bi * (z - 1.0) - std::log(z - B) - E * Q * L;
      if (what & kPhiT) {
        const double dQ = 2.0 * m.dpsi[i] / m.a - 2.0 * m.psi[i] * m.da / (m.a * m.a);
        out->dlnphi_dt[i] = bi * dz - (dz - dB) / (z - B) - (dE * Q * L + E * dQ * L + E * Q * dL);
      }
    }
  }
  if (what & (kH | kHT | kS)) {
    double hig = 0.0, cpig = 0.0, sig = 0.0;
    for (int64_t i = 0; i < n; ++i) {
      const Component& c = *component(comps[i]);
      hig += x[i] * h_ideal_gas(c, t);
      if (what & kHT) cpig += x[i] * R * cp_over_r(c, t);
      if (what & kS) sig += x[i] * s_ideal_gas_t(c, t);
    }
    const double k = 1.0 / (2.0 * kSqrt2 * m.b);
    // The temperature derivative of N is t * d2a, since the two da terms cancel; dh_dt below uses
    // that.
    const double N = t * m.da - m.a;
    out->h = hig + R * t * (z - 1.0) + N * k * L;
    if (what & kHT)
      out->dh_dt = cpig + R * (z - 1.0) + R * t * dz + t * m.d2a * k * L + N * k * dL;
    if (what & kS)
      out->s = sig - R * std::log(p / kReferenceP) + ideal_mixing(x, n) +
               R * std::log(z - B) + m.da * k * L;
    if ((what & kS) && (what & kHT))
      out->ds_dt = cpig / t + R * (dz - dB) / (z - B) + (m.d2a * L + m.da * dL) * k;
  }
  out->v = z * R * t / p;
  out->dv_dt = R * (t * dz + z) / p;
  // The clipping call stands first so that it runs even when the root search has already failed.
  return finite_or_flagged(n, what, out) && ok;
}

}  // namespace

// Component ids must be known and t and p positive: the evaluators dereference component()
// unchecked. The callers here pass their inputs through make_safe first.
bool evaluate(Phase ph, Model m, double t, double p, const double* x, int64_t n,
              const int64_t* comps, unsigned what, Eval* out) {
  if (m == Model::peng_robinson) return evaluate_pr(ph, t, p, x, n, comps, what, out);
  return evaluate_activity_free(ph, m, t, p, x, n, comps, what, out);
}

// Replaces unusable inputs by harmless ones so that a failing service still
// returns finite numbers.
struct SafeState {
  double t, p;
  double x[kMaxComponents];
  int64_t comps[kMaxComponents];
  int64_t n;
  bool ok;
};

void make_safe(double t, double p, const double* x, int64_t n, const int64_t* comps,
               SafeState* s) {
  // Judged on the raw inputs, before any replacement, so a repaired state still reports failure.
  s->ok = usable_state(t, p, x, n, comps);
  // Bounds the copies below to the fixed arrays; a negative n becomes 0.
  s->n = std::clamp<int64_t>(n, 0, kMaxComponents);
  s->t = (std::isfinite(t) && t > 0.0) ? t : kReferenceT;
  s->p = (std::isfinite(p) && p > 0.0) ? p : kReferenceP;
  // Unknown ids become 1. With an empty component table they become 0, and callers return before
  // evaluating anything.
  const int64_t fallback = component_count() > 0 ? 1 : 0;
  for (int64_t i = 0; i < s->n; ++i) {
    s->x[i] = std::isfinite(x[i]) ? x[i] : 0.0;
    s->comps[i] = component(comps[i]) ? comps[i] : fallback;
  }
}

bool evaluate_service(Phase ph, int64_t selector, double t, double p, const double* x,
                      int64_t n, const int64_t* comps, unsigned what, Eval* out,
                      int64_t* n_used, double* t_used) {
  Model m;
  bool ok = model_from_selector(selector, &m);
  SafeState st;
  make_safe(t, p, x, n, comps, &st);
  *n_used = st.n;
  *t_used = st.t;
  if (st.n == 0 || component_count() == 0) {
    out->h = out->dh_dt = out->s = out->v = out->dv_dt = 0.0;
    out->z = 1.0;
    return false;
  }
  // evaluate is the first operand, so the outputs are filled even when the selector or the state
  // was rejected.
  ok = evaluate(service_phase(ph, m), m, st.t, st.p, st.x, st.n, st.comps, what, out) && ok && st.ok;
  return ok;
}

}  // namespace detail

using namespace detail;

bool state_properties(Phase ph, double t, double p, const double* x, int64_t n,
                      const int64_t* comps, int64_t selector, StateProperties* out) {
  Eval e;
  int64_t nn;
  double tt;
  const bool ok = evaluate_service(ph, selector, t, p, x, n, comps,
                                   kPhi | kH | kHT | kS | kV | kVT, &e, &nn, &tt);
  out->n = nn;
  struct { int64_t n; double t; } st{nn, tt};
  for (int64_t i = 0; i < st.n; ++i) {
    out->lnphi[i] = e.lnphi[i];
    out->phi[i] = std::exp(e.lnphi[i]);
  }
  out->h = e.h;
  out->dh_dt = e.dh_dt;
  out->cp = e.dh_dt;
  out->s = e.s;
  // On the equation's real roots ds/dT = cp/T and dg/dT = -s exactly; a
  // pseudo-root gives the derivatives of its own formulas.
  out->ds_dt = e.pseudo ? e.ds_dt : e.dh_dt / st.t;
  // From g = h - T s, dg/dT = dh/dT - s - T ds/dT. With ds/dT = (dh/dT)/T the outer terms cancel,
  // leaving -s.
  out->dg_dt = e.pseudo ? e.dh_dt - e.s - st.t * out->ds_dt : -e.s;
  out->v = e.v;
  out->dv_dt = e.dv_dt;
  out->g = e.h - st.t * e.s;
  out->z = e.z;
  out->pseudo = e.pseudo;
  return ok;
}

// K is phi of the liquid at x over phi of the vapour at y, at the same t and p. Either output
// pointer may be null; a null dkdt also skips the derivative work.
bool kvalues(double t, double p, const double* x, const double* y, int64_t n,
             const int64_t* comps, int64_t selector, double* k, double* dkdt) {
  Model m;
  bool ok = model_from_selector(selector, &m);
  SafeState sx, sy;
  make_safe(t, p, x, n, comps, &sx);
  make_safe(t, p, y, n, comps, &sy);
  ok = ok && sx.ok && sy.ok;
  // Nothing can be evaluated, so k and dkdt are left untouched.
  if (sx.n == 0 || component_count() == 0) return false;
  const unsigned what = kPhi | (dkdt ? kPhiT : 0u);
  Eval el, ev;
  ok = evaluate(Phase::liquid, m, sx.t, sx.p, sx.x, sx.n, sx.comps, what, &el) && ok;
  if (m == Model::peng_robinson) {
    ok = evaluate(service_phase(Phase::vapour, m), m, sy.t, sy.p, sy.x, sy.n, sy.comps, what, &ev) && ok;
  } else {
    // Outside Peng-Robinson the vapour is an ideal gas, so zeros replace a second evaluation.
    for (int64_t i = 0; i < sx.n; ++i) ev.lnphi[i] = ev.dlnphi_dt[i] = 0.0;
  }
  for (int64_t i = 0; i < sx.n; ++i) {
    // Each ln phi may reach 700 in size, so their difference may reach 1400, which would overflow
    // the exponential.
    const double lk = std::clamp(el.lnphi[i] - ev.lnphi[i], -700.0, 700.0);
    const double kk = std::exp(lk);
    if (k) k[i] = kk;
    if (dkdt) dkdt[i] = kk * (el.dlnphi_dt[i] - ev.dlnphi_dt[i]);
  }
  return ok;
}

// An unknown component id yields 0 here and in the three functions below, not an error.
double ideal_gas_enthalpy(int64_t c, double t) {
  const Component* k = component(c);
  return k ? h_ideal_gas(*k, t) : 0.0;
}
double ideal_gas_cp(int64_t c, double t) {
  const Component* k = component(c);
  return k ? kGasConstant * cp_over_r(*k, t) : 0.0;
}
double ideal_gas_entropy_t(int64_t c, double t) {
  const Component* k = component(c);
  return k ? s_ideal_gas_t(*k, t) : 0.0;
}
// Only wilson has its own correlation; every other model, Peng-Robinson included, gets the ideal
// model's curve rather than the cubic's saturation pressure.
double vapour_pressure(int64_t c, double t, Model m) {
  const Component* k = component(c);
  // Written as a negated comparison so that a NaN temperature also returns 0.
  if (!k || !(t > 0.0)) return 0.0;
  return std::exp(saturation(*k, t, m == Model::wilson ? Model::wilson : Model::ideal).ln_ps);
}

}  // namespace refhost::thermo
