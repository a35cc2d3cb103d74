// Physical verification of an answer on the equation of state's real roots:
// equal fugacities of the phases that exist, and the tangent-plane stability
// of each (one phase: the feed; two phases: both).
#include <algorithm>
#include <cmath>

#include "peng_robinson.h"
#include "thermo_internal.h"

namespace refhost::thermo {
namespace detail {

// ln phi of composition w on its stable real root: the one of lower Gibbs
// energy where the cubic has several, never a pseudo-root. Models without
// composition dependence: the phase asked as it is.
bool stable_lnphi(Model m, Phase asked, double t, double p, const double* w, int64_t n,
                  const int64_t* comps, double* lnphi, Phase* on) {
  Eval e;
  if (m != Model::peng_robinson) {
    const bool ok = evaluate(asked, m, t, p, w, n, comps, kPhi, &e);
    for (int64_t i = 0; i < n; ++i) lnphi[i] = e.lnphi[i];
    if (on) *on = asked;
    return ok;
  }
  const bool ok = evaluate(asked, m, t, p, w, n, comps, kPhi | kRealRoots | kStableRoot, &e);
  for (int64_t i = 0; i < n; ++i) lnphi[i] = e.lnphi[i];
  // Its kind: liquid when denser than the critical reduced density.
  Phase chosen = Phase::vapour;
  if (on) {
    PRMixture mix;
    pr_mixture(t, p, w, n, comps, false, &mix);
    if (mix.B / e.z > kEtaCritical) chosen = Phase::liquid;
  }
  if (on) *on = chosen;
  return ok;
}

bool on_liquid_root(double t, double p, const double* w, int64_t n, const int64_t* comps) {
  PRMixture mix;
  pr_mixture(t, p, w, n, comps, false, &mix);
  double roots[3];
  const int nr = pr_roots(mix.A, mix.B, roots);
  if (nr == 0 || !(mix.B > 0.0)) return false;
  if (nr == 1) return mix.B / roots[0] > kEtaCritical && mix.A / mix.B > kThetaCritical;
  PRRoot stable;
  pr_phase_root(Phase::liquid, mix.A, mix.B, true, &stable, true);
  return stable.z == roots[0];
}

namespace {

constexpr int kTrialIterations = 400;

// One trial of the tangent-plane test from W (unnormalised, modified in
// place): successive substitution ln W_i = d_i - ln phi_i(w) with a
// dominant-eigenvalue extrapolation every fifth step. Returns the smallest
// tangent-plane distance sum w_i (ln w_i + ln phi_i(w) - d_i) met on the way
// (any negative value proves the reference phase unstable) and the trial
// composition where it was met; *trivial when the trial fell onto z.
double trial_search(Model m, double t, double p, const double* z, const double* d, int64_t n,
                    const int64_t* comps, double* W, double* w_best, bool* trivial) {
  double lnW[kMaxComponents], prev_step[kMaxComponents], lnphi[kMaxComponents], w[kMaxComponents];
  for (int64_t i = 0; i < n; ++i) lnW[i] = z[i] > 0.0 ? std::log(std::max(W[i], 1e-300)) : -1e300;
  double best = INFINITY;
  bool have_prev = false;
  *trivial = false;
  double lnz[kMaxComponents];
  for (int64_t i = 0; i < n; ++i) lnz[i] = z[i] > 0.0 ? std::log(z[i]) : 0.0;
  for (int it = 1; it <= kTrialIterations; ++it) {
    double sum = 0.0;
    for (int64_t i = 0; i < n; ++i) {
      if (z[i] > 0.0) lnW[i] = std::clamp(lnW[i], -700.0, 700.0);
      W[i] = z[i] > 0.0 ? std::exp(lnW[i]) : 0.0;
      sum += W[i];
    }
    if (!(sum > 0.0) || !std::isfinite(sum)) break;
    const double lnsum = std::log(sum);
    for (int64_t i = 0; i < n; ++i) w[i] = W[i] / sum;
    stable_lnphi(m, Phase::vapour, t, p, w, n, comps, lnphi, nullptr);
    double tm = 0.0, change = 0.0, dist = 0.0, step[kMaxComponents];
    for (int64_t i = 0; i < n; ++i) {
      step[i] = 0.0;
      if (z[i] <= 0.0) continue;
      const double lnw = std::max(lnW[i] - lnsum, std::log(1e-300));  // ln w_i
      if (w[i] > 0.0) tm += w[i] * (lnw + lnphi[i] - d[i]);
      step[i] = d[i] - lnphi[i] - lnW[i];
      change += step[i] * step[i];
      const double lk = lnw - lnz[i];
      dist += lk * lk;
    }
    if (dist < 1e-8) {
      *trivial = true;
      break;
    }
    if (tm < best) {
      best = tm;
      for (int64_t i = 0; i < n; ++i) w_best[i] = w[i];
    }
    if (change < 1e-24) break;
    double f = 1.0;
    if (have_prev && it % 5 == 0) {
      double num = 0.0, den = 0.0;
      for (int64_t i = 0; i < n; ++i) {
        num += step[i] * step[i];
        den += prev_step[i] * step[i];
      }
      const double lambda = den != 0.0 ? num / den : 0.0;
      if (lambda > 0.0 && lambda < 0.999) f = 1.0 / (1.0 - lambda);
    }
    for (int64_t i = 0; i < n; ++i) {
      if (z[i] <= 0.0) continue;
      lnW[i] += f * step[i];
      prev_step[i] = step[i];
    }
    have_prev = true;
  }
  return best;
}

}  // namespace

double tangent_plane_minimum(Model m, double t, double p, const double* z, int64_t n,
                             const int64_t* comps, double* w_min, TrialSet set) {
  double lnphi[kMaxComponents], d[kMaxComponents];
  stable_lnphi(m, Phase::vapour, t, p, z, n, comps, lnphi, nullptr);
  for (int64_t i = 0; i < n; ++i) d[i] = z[i] > 0.0 ? std::log(z[i]) + lnphi[i] : -700.0;
  double kw[kMaxComponents];
  int64_t present[kMaxComponents], np = 0;
  for (int64_t i = 0; i < n; ++i) {
    const Component& k = *component(comps[i]);
    kw[i] = k.pc / p * std::exp(5.37 * (1.0 + k.omega) * (1.0 - k.tc / t));
    if (z[i] > 0.0) present[np++] = i;
  }
  // Trial starts: vapour-like and liquid-like from Wilson's K-values, the
  // cube roots of those (gentler, for states near a critical point), and
  // each present component almost pure (a phase rich in a middle component,
  // CO2 out of a cold gas, is reached by no Wilson estimate). A single
  // present component has no other phase of its own composition to find.
  double best = 0.0;
  for (int64_t i = 0; i < n; ++i) w_min[i] = z[i];
  if (np < 2) return best;
  const int first = set == TrialSet::all ? 0 : 4;  // near_pure: no Wilson trials
  const int starts = 4 + static_cast<int>(np);
  for (int s = first; s < starts; ++s) {
    double W[kMaxComponents], w[kMaxComponents];
    for (int64_t i = 0; i < n; ++i) {
      switch (s) {
        case 0: W[i] = z[i] * kw[i]; break;
        case 1: W[i] = z[i] / kw[i]; break;
        case 2: W[i] = z[i] * std::cbrt(kw[i]); break;
        case 3: W[i] = z[i] / std::cbrt(kw[i]); break;
        default: W[i] = i == present[s - 4] ? 1.0 : 1e-3 * z[i]; break;
      }
      if (z[i] <= 0.0) W[i] = 0.0;
    }
    bool trivial;
    const double tm = trial_search(m, t, p, z, d, n, comps, W, w, &trivial);
    if (tm < best) {
      best = tm;
      for (int64_t i = 0; i < n; ++i) w_min[i] = w[i];
    }
    if (best < -kTangentPlaneTolerance) break;  // unstable: proven
  }
  return best;
}

// Equal fugacities of the phases x and y (normalised, of feed zs), each on
// its stable real root: the largest residual, whether they are two liquids
// or a trivial split, and whether the equality holds.
void fugacity_check(Model m, double t, double p, const double* zs, const double* xs,
                    const double* ys, bool two_phase, int64_t nn, const int64_t* comps,
                    Verification* out) {
  const bool composition_dependent = m == Model::peng_robinson;
  double ll[kMaxComponents], lv[kMaxComponents];
  Phase on_l, on_v;
  stable_lnphi(m, Phase::liquid, t, p, xs, nn, comps, ll, &on_l);
  stable_lnphi(m, Phase::vapour, t, p, ys, nn, comps, lv, &on_v);
  double worst = 0.0, spread = 0.0;
  for (int64_t i = 0; i < nn; ++i) {
    if (zs[i] <= 0.0) continue;
    const double lx = std::log(std::max(xs[i], 1e-300)) + ll[i];
    const double ly = std::log(std::max(ys[i], 1e-300)) + lv[i];
    // A trace beneath 1e-15 of a phase is below the rounding of the
    // phase's total flow (2.2e-16 of it), so no solve resolves it: where
    // both the phase's fraction and the one equal fugacity asks for lie
    // beneath it (a K-value of 1e-33 in a deep cold flash, a flow solved
    // to -1e-23 for 3e-34), the component is absent from that phase as
    // far as the numbers can tell.
    const double trace = std::log(1e-15);
    if ((ys[i] < 1e-15 && lx - lv[i] < trace) || (xs[i] < 1e-15 && ly - ll[i] < trace)) continue;
    worst = std::max(worst, std::fabs(lx - ly));
    spread = std::max(spread, std::fabs(std::log(std::max(ys[i], 1e-300) / std::max(xs[i], 1e-300))));
  }
  int64_t present = 0, only = 0;
  for (int64_t i = 0; i < nn; ++i)
    if (zs[i] > 0.0) {
      ++present;
      only = i;
    }
  bool on_two_roots = true;
  if (composition_dependent && present == 1) {
    // A pure fluid's two phases share their composition: they are in
    // equilibrium only on the cubic's two real roots, liquid (smallest)
    // and vapour (largest), with equal fugacities there.
    const double one = 1.0;
    PRMixture mix;
    pr_mixture(t, p, &one, 1, comps + only, false, &mix);
    double roots[3];
    const int nr = pr_roots(mix.A, mix.B, roots);
    on_two_roots = nr >= 2;
    if (on_two_roots) {
      Eval el, ev;
      evaluate(Phase::liquid, m, t, p, &one, 1, comps + only, kPhi | kRealRoots, &el);
      evaluate(Phase::vapour, m, t, p, &one, 1, comps + only, kPhi | kRealRoots, &ev);
      worst = std::fabs(el.lnphi[0] - ev.lnphi[0]);
    }
  }
  out->max_fugacity_residual = worst;
  out->liquid_liquid = composition_dependent && two_phase && present > 1 &&
                       on_liquid_root(t, p, xs, nn, comps) && on_liquid_root(t, p, ys, nn, comps);
  out->trivial = composition_dependent && present > 1 && spread < 1e-5;
  out->equilibrium = on_two_roots && worst <= kFugacityTolerance && !out->trivial;
}

}  // namespace detail

using namespace detail;

bool verify_equilibrium(double t, double p, const double* z, const double* x, const double* y,
                        double vf, bool saturation, int64_t n, const int64_t* comps,
                        int64_t selector, Verification* out) {
  *out = Verification{};
  Model m;
  model_from_selector(selector, &m);
  const int64_t nn = std::clamp<int64_t>(n, 0, kMaxComponents);
  out->n = nn;
  double zs[kMaxComponents], xs[kMaxComponents], ys[kMaxComponents];
  auto normalised = [&](const double* v, double* o) {
    double s = 0.0;
    for (int64_t i = 0; i < nn; ++i) {
      o[i] = std::isfinite(v[i]) ? std::max(v[i], 0.0) : 0.0;
      s += o[i];
    }
    if (!(s > 1e-300)) return false;
    for (int64_t i = 0; i < nn; ++i) o[i] /= s;
    return true;
  };
  if (nn == 0 || !normalised(z, zs) || !normalised(x, xs) || !normalised(y, ys) ||
      !usable_state(t, p, zs, nn, comps)) {
    out->reason = "the answer cannot be evaluated";
    return false;
  }
  out->checked = true;
  const bool two_phase = vf > 0.0 && vf < 1.0;
  out->phases = two_phase ? 2 : 1;
  const bool composition_dependent = m == Model::peng_robinson;
  if (!composition_dependent && !two_phase && !saturation) {
    // K-values without composition: the Rachford-Rice split is the answer.
    out->stable = out->equilibrium = true;
    return true;
  }
  // Equal fugacities where two phases exist or one is incipient at a
  // saturation point.
  if (two_phase || saturation) {
    fugacity_check(m, t, p, zs, xs, ys, two_phase, nn, comps, out);
  } else {
    out->equilibrium = true;
  }
  if (!composition_dependent) {
    out->stable = true;
  } else {
    // Tangent-plane test of each phase that exists: the feed of a one-phase
    // answer (or of a trivial split), both phases of a split.
    double w[kMaxComponents];
    const bool split = two_phase && !out->trivial;
    double tm = tangent_plane_minimum(m, t, p, split ? xs : zs, nn, comps, w);
    for (int64_t i = 0; i < nn; ++i) out->trial[i] = w[i];
    // With equal fugacities both phases share one tangent plane, so the
    // second phase's test repeats the first's; it runs only where the
    // fugacities differ.
    if (split && !out->equilibrium) {
      double w2[kMaxComponents];
      const double tv = tangent_plane_minimum(m, t, p, ys, nn, comps, w2);
      if (tv < tm) {
        tm = tv;
        for (int64_t i = 0; i < nn; ++i) out->trial[i] = w2[i];
      }
    }
    out->min_tangent_plane_distance = tm;
    out->stable = tm >= -kTangentPlaneTolerance;
  }
  if (!out->stable && !two_phase) out->reason = "unstable one-phase answer";
  else if (!out->equilibrium || !out->stable) out->reason = "phases not in equilibrium on real roots";
  return out->equilibrium && out->stable;
}

}  // namespace refhost::thermo
