// The vapour-liquid flash engine: Rachford-Rice on a bracket, Michelsen's
// stability test, accelerated successive substitution for composition-
// dependent K-values, and safeguarded outer iterations for the vapour-
// fraction and duty flashes.
#include <algorithm>
#include <cmath>

#include "peng_robinson.h"
#include "thermo_internal.h"

namespace refhost::thermo {

FlashSpec flash_spec_from_code(int64_t code) {
  switch (code) {
    case 1: return FlashSpec::p_duty;
    case 3: return FlashSpec::p_vf;
    case 4: return FlashSpec::t_duty;
    case 5: return FlashSpec::t_vf;
    default: return FlashSpec::t_p;
  }
}

double rachford_rice(const double* z, const double* k, int64_t n, double* x, double* y) {
  double s1 = 0.0, s2 = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    s1 += z[i] * k[i];
    s2 += z[i] / k[i];
  }
  if (s1 <= 1.0 || s2 <= 1.0) {
    const bool liquid = s1 <= 1.0;
    for (int64_t i = 0; i < n; ++i) {
      if (x) x[i] = liquid ? z[i] : z[i] / k[i] / s2;
      if (y) y[i] = liquid ? z[i] * k[i] / s1 : z[i];
    }
    return liquid ? 0.0 : 1.0;
  }
  // The root lies where every 1 + beta (K_i - 1) > 0, and more tightly in
  // [max (K_i z_i - 1)/(K_i - 1) over K_i > 1, min (1 - z_i)/(1 - K_i) over K_i < 1].
  double lo = 0.0, hi = 1.0;
  for (int64_t i = 0; i < n; ++i) {
    if (k[i] > 1.0) lo = std::max(lo, (k[i] * z[i] - 1.0) / (k[i] - 1.0));
    if (k[i] < 1.0) hi = std::min(hi, (1.0 - z[i]) / (1.0 - k[i]));
  }
  auto f = [&](double b, double* df) {
    double s = 0.0, d = 0.0;
    for (int64_t i = 0; i < n; ++i) {
      const double km = k[i] - 1.0;
      const double t = z[i] * km / (1.0 + b * km);
      s += t;
      d -= t * km / (1.0 + b * km);
    }
    *df = d;
    return s;
  };
  double beta = 0.5 * (lo + hi);
  for (int it = 0; it < 200; ++it) {
    double df;
    const double fb = f(beta, &df);
    if (fb == 0.0) break;
    if (fb > 0.0) lo = beta; else hi = beta;  // f decreases in beta
    double next = beta - fb / df;
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    const double step = std::fabs(next - beta);
    beta = next;
    if (step <= 1e-16 * std::max(beta, 1e-300) || hi - lo <= 1e-16) break;
  }
  for (int64_t i = 0; i < n; ++i) {
    const double xi = z[i] / (1.0 + beta * (k[i] - 1.0));
    if (x) x[i] = xi;
    if (y) y[i] = k[i] * xi;
  }
  return beta;
}

namespace detail {
bool solve_dense(double* a, int64_t stride, double* b, int64_t n) {
  auto at = [&](int64_t r, int64_t c) -> double& { return a[r * stride + c]; };
  for (int64_t col = 0; col < n; ++col) {
    int64_t piv = col;
    for (int64_t r = col + 1; r < n; ++r)
      if (std::fabs(at(r, col)) > std::fabs(at(piv, col))) piv = r;
    if (!(std::fabs(at(piv, col)) > 1e-300)) return false;
    if (piv != col) {
      for (int64_t j = 0; j < n; ++j) std::swap(at(piv, j), at(col, j));
      std::swap(b[piv], b[col]);
    }
    for (int64_t r = col + 1; r < n; ++r) {
      const double f = at(r, col) / at(col, col);
      if (f == 0.0) continue;
      for (int64_t j = col; j < n; ++j) at(r, j) -= f * at(col, j);
      b[r] -= f * b[col];
    }
  }
  for (int64_t r = n - 1; r >= 0; --r) {
    double s = b[r];
    for (int64_t j = r + 1; j < n; ++j) s -= at(r, j) * b[j];
    b[r] = s / at(r, r);
  }
  for (int64_t r = 0; r < n; ++r)
    if (!std::isfinite(b[r])) return false;
  return true;
}
}  // namespace detail

namespace {

using namespace detail;

struct Ctx {
  const int64_t* comps;
  int64_t n;
  int64_t selector;
  Model model;
  double z[kMaxComponents];
  bool composition_dependent;
  // The outer iterations (duty, vapour fraction) start each TP flash's
  // substitution from the last two-phase K-values they met (warm), skipping
  // the stability test while the split holds; the final answer is verified
  // whatever path it took.
  bool warm_start = false;
  mutable bool have_warm = false;
  mutable double warm_k[kMaxComponents];
  mutable bool verified = false;  // the answer has passed verify_equilibrium already
};

int64_t present_count(const Ctx& c) {
  int64_t np = 0;
  for (int64_t i = 0; i < c.n; ++i) np += c.z[i] > 0.0 ? 1 : 0;
  return np;
}

void normalise(double* v, int64_t n) {
  double s = 0.0;
  for (int64_t i = 0; i < n; ++i) s += v[i];
  if (s > 1e-300)
    for (int64_t i = 0; i < n; ++i) v[i] /= s;
}

void wilson_k(const Ctx& c, double t, double p, double* k) {
  for (int64_t i = 0; i < c.n; ++i) {
    const Component& k_ = *component(c.comps[i]);
    k[i] = k_.pc / p * std::exp(5.37 * (1.0 + k_.omega) * (1.0 - k_.tc / t));
  }
}

void model_k(const Ctx& c, double t, double p, const double* x, const double* y, double* k) {
  kvalues(t, p, x, y, c.n, c.comps, c.selector, k, nullptr);
  for (int64_t i = 0; i < c.n; ++i) k[i] = std::clamp(k[i], 1e-250, 1e250);
}

// K-values of an equilibrium: Peng-Robinson with each phase on its stable
// real root (never a pseudo-root), the other models as model_k.
void equilibrium_k(const Ctx& c, double t, double p, const double* x, const double* y, double* k) {
  if (c.model != Model::peng_robinson) {
    model_k(c, t, p, x, y, k);
    return;
  }
  double ll[kMaxComponents], lv[kMaxComponents];
  stable_lnphi(c.model, Phase::liquid, t, p, x, c.n, c.comps, ll, nullptr);
  stable_lnphi(c.model, Phase::vapour, t, p, y, c.n, c.comps, lv, nullptr);
  for (int64_t i = 0; i < c.n; ++i) k[i] = std::exp(std::clamp(ll[i] - lv[i], -575.0, 575.0));
}

// ln phi of composition w with the Peng-Robinson root of the phase asked:
// the cubic's real root (real_roots), or as the services evaluate it, on a
// pseudo-root where the cubic has no root of that kind.
void pr_lnphi(const Ctx& c, Phase ph, double t, double p, const double* w, double* lnphi,
              double* zroot = nullptr, bool real_roots = true) {
  Eval e;
  evaluate(ph, Model::peng_robinson, t, p, w, c.n, c.comps, real_roots ? kPhi | kRealRoots : kPhi, &e);
  for (int64_t i = 0; i < c.n; ++i) lnphi[i] = e.lnphi[i];
  if (zroot) *zroot = e.z;
}

// The feed's own phase: the root of lower Gibbs energy where the cubic has
// three; with one root, the branch it lies on: liquid when b/v exceeds the
// equation's critical reduced density (the rule the services' pseudo-roots
// follow).
Phase feed_phase(const Ctx& c, double t, double p, double* lnphi) {
  PRMixture m;
  pr_mixture(t, p, c.z, c.n, c.comps, false, &m);
  double roots[3];
  const int nr = pr_roots(m.A, m.B, roots);
  if (nr >= 2) {
    double ll[kMaxComponents], lv[kMaxComponents];
    pr_lnphi(c, Phase::liquid, t, p, c.z, ll);
    pr_lnphi(c, Phase::vapour, t, p, c.z, lv);
    double gl = 0.0, gv = 0.0;
    for (int64_t i = 0; i < c.n; ++i) {
      gl += c.z[i] * ll[i];
      gv += c.z[i] * lv[i];
    }
    const bool liquid = gl < gv;
    for (int64_t i = 0; i < c.n; ++i) lnphi[i] = liquid ? ll[i] : lv[i];
    return liquid ? Phase::liquid : Phase::vapour;
  }
  pr_lnphi(c, Phase::vapour, t, p, c.z, lnphi);
  const double z = nr == 1 ? roots[0] : 1.0;
  if (nr == 1 && m.B > 0.0) return m.B / z > kEtaCritical ? Phase::liquid : Phase::vapour;
  return (z / m.B < 1.75) ? Phase::liquid : Phase::vapour;
}

// One trial phase of the stability test; returns sum W (> 1: unstable) and
// the trial composition w (normalised); trivial when it fell onto z.
double stability_trial(const Ctx& c, Phase trial, double t, double p, const double* d,
                       const double* k0, double* w, bool* trivial) {
  double lnW[kMaxComponents], lnphi[kMaxComponents], W[kMaxComponents];
  for (int64_t i = 0; i < c.n; ++i) {
    W[i] = trial == Phase::vapour ? c.z[i] * k0[i] : c.z[i] / k0[i];
    lnW[i] = std::log(std::max(W[i], 1e-300));
  }
  *trivial = false;
  double sum = 0.0;
  for (int it = 0; it < 300; ++it) {
    sum = 0.0;
    for (int64_t i = 0; i < c.n; ++i) sum += W[i];
    for (int64_t i = 0; i < c.n; ++i) w[i] = W[i] / sum;
    pr_lnphi(c, trial, t, p, w, lnphi);
    double change = 0.0, dist = 0.0;
    for (int64_t i = 0; i < c.n; ++i) {
      if (c.z[i] <= 0.0) continue;
      const double next = d[i] - lnphi[i];
      change += (next - lnW[i]) * (next - lnW[i]);
      lnW[i] = next;
      W[i] = std::exp(next);
      const double lk = next - std::log(c.z[i]);
      dist += lk * lk;
    }
    if (dist < 1e-8) {
      *trivial = true;
      break;
    }
    if (change < 1e-20) break;
  }
  sum = 0.0;
  for (int64_t i = 0; i < c.n; ++i) sum += W[i];
  for (int64_t i = 0; i < c.n; ++i) w[i] = W[i] / sum;
  return sum;
}

struct Stability {
  bool stable;
  Phase feed;                    // the feed's phase when stable
  double k[kMaxComponents];      // K-value guess when unstable
  double incipient[kMaxComponents];  // the other phase's trial composition when stable
  bool incipient_trivial = true;     // and whether that trial fell onto the feed
  double lnphi_feed[kMaxComponents];  // the feed's ln phi with its own root
};

void stability(const Ctx& c, double t, double p, Stability* out) {
  double lnphi[kMaxComponents], d[kMaxComponents], k0[kMaxComponents];
  out->feed = feed_phase(c, t, p, lnphi);
  for (int64_t i = 0; i < c.n; ++i) out->lnphi_feed[i] = lnphi[i];
  for (int64_t i = 0; i < c.n; ++i)
    d[i] = (c.z[i] > 0.0 ? std::log(c.z[i]) : -700.0) + lnphi[i];
  wilson_k(c, t, p, k0);
  double wv[kMaxComponents], wl[kMaxComponents];
  bool tv, tl;
  const double sv = stability_trial(c, Phase::vapour, t, p, d, k0, wv, &tv);
  const double sl = stability_trial(c, Phase::liquid, t, p, d, k0, wl, &tl);
  const bool unstable_v = !tv && sv > 1.0 + 1e-10;
  const bool unstable_l = !tl && sl > 1.0 + 1e-10;
  out->stable = !(unstable_v || unstable_l);
  if (out->stable && present_count(c) > 1) {
    // Wilson's estimates find a phase that is richer in the light or the
    // heavy components; a phase rich in a middle one (CO2 out of a cold
    // gas) is found from each present component almost pure.
    double w[kMaxComponents];
    if (tangent_plane_minimum(c.model, t, p, c.z, c.n, c.comps, w, TrialSet::near_pure) <
        -kTangentPlaneTolerance) {
      out->stable = false;
      // The trial is the liquid when denser than the feed.
      Eval ef, ew;
      evaluate(Phase::vapour, c.model, t, p, c.z, c.n, c.comps, kPhi | kV | kRealRoots | kStableRoot, &ef);
      evaluate(Phase::vapour, c.model, t, p, w, c.n, c.comps, kPhi | kV | kRealRoots | kStableRoot, &ew);
      const bool trial_liquid = ew.v < ef.v;
      for (int64_t i = 0; i < c.n; ++i) {
        const double zi = std::max(c.z[i], 1e-300), wi = std::max(w[i], 1e-300);
        out->k[i] = trial_liquid ? zi / wi : wi / zi;
      }
      return;
    }
  }
  if (!out->stable) {
    const bool use_v = unstable_v && (!unstable_l || sv >= sl);
    for (int64_t i = 0; i < c.n; ++i) {
      const double zi = std::max(c.z[i], 1e-300);
      out->k[i] = use_v ? wv[i] / zi : zi / std::max(wl[i], 1e-300);
    }
  } else {
    const double* w = out->feed == Phase::liquid ? wv : wl;
    for (int64_t i = 0; i < c.n; ++i) out->incipient[i] = w[i];
    out->incipient_trivial = out->feed == Phase::liquid ? tv : tl;
  }
}

// The product enthalpy and the rest of a result from the phase split.
void finish(const Ctx& c, double t, double p, double beta, const double* x, const double* y,
            FlashResult* r, const double* k_single = nullptr) {
  r->t = t;
  r->p = p;
  r->vf = beta;
  double xs[kMaxComponents], ys[kMaxComponents];
  for (int64_t i = 0; i < c.n; ++i) {
    xs[i] = x[i];
    ys[i] = y[i];
  }
  normalise(xs, c.n);
  normalise(ys, c.n);
  StateProperties sl, sv;
  state_properties(Phase::liquid, t, p, xs, c.n, c.comps, c.selector, &sl);
  state_properties(Phase::vapour, t, p, ys, c.n, c.comps, c.selector, &sv);
  r->hl = sl.h;
  r->hv = sv.h;
  r->h = beta * sv.h + (1.0 - beta) * sl.h;
  r->phases = (beta > 0.0 && beta < 1.0) ? 2 : 1;
  r->phase = beta >= 1.0 ? Phase::vapour : Phase::liquid;
  for (int64_t i = 0; i < c.n; ++i) {
    r->x[i] = xs[i];
    r->y[i] = ys[i];
    r->k[i] = xs[i] > 0.0 ? ys[i] / xs[i] : 1.0;
  }
  if (r->phases == 1) {
    // K-values of the single-phase result: the model's at the incipient
    // phase, unless the caller has others (k_single).
    double k[kMaxComponents];
    if (k_single) {
      for (int64_t i = 0; i < c.n; ++i) k[i] = k_single[i];
    } else {
      model_k(c, t, p, xs, ys, k);
    }
    for (int64_t i = 0; i < c.n; ++i) r->k[i] = k[i];
  }
}

// Solves A d = b (n <= kMaxComponents rows of the fixed-size array).
bool solve_dense(double (*a)[kMaxComponents], double* b, int64_t n) {
  return detail::solve_dense(a[0], kMaxComponents, b, n);
}

// Newton steps on the vapour mole numbers v (l = z - v) of a split, each
// phase on its stable real root: g_i = ln(y_i phiV_i) - ln(x_i phiL_i) = 0,
// with its analytic Jacobian
//   dg_i/dv_j = d_ij (1/v_i + 1/l_i) - 1/V - 1/L
//               + (DV_ij - sum_k DV_ik y_k) / V + (DL_ij - sum_k DL_ik x_k) / L,
// D_ij = d ln phi_i / d c_j of the composition formula. Steps kept inside
// 0 < v < z and shortened until |g| falls. From the substitution's K-values
// (k, in and out); false when a step cannot be taken (back to substitution).
bool newton_split(const Ctx& c, double t, double p, double* k, double* beta, double* x, double* y,
                  int* iterations) {
  int64_t act[kMaxComponents], na = 0;
  for (int64_t i = 0; i < c.n; ++i)
    if (c.z[i] > 0.0) act[na++] = i;
  double v[kMaxComponents] = {0}, l[kMaxComponents] = {0};
  const double b0 = rachford_rice(c.z, k, c.n, x, y);
  if (!(b0 > 0.0 && b0 < 1.0)) return false;
  for (int64_t i = 0; i < c.n; ++i) {
    v[i] = b0 * y[i];
    l[i] = c.z[i] - v[i];
  }
  PhaseEvaluation ev, el;
  // g at vv; ev, el keep the two phases' evaluations (with derivatives).
  auto residual = [&](const double* vv, double* g, double* lnphiv, double* lnphil) {
    double V = 0.0, L = 0.0, ys[kMaxComponents], xs[kMaxComponents];
    for (int64_t a = 0; a < na; ++a) {
      V += vv[act[a]];
      L += c.z[act[a]] - vv[act[a]];
    }
    for (int64_t i = 0; i < c.n; ++i) {
      ys[i] = V > 0.0 ? vv[i] / V : 0.0;
      xs[i] = L > 0.0 ? (c.z[i] - vv[i]) / L : 0.0;
    }
    evaluate_phase_stable(t, p, ys, c.n, c.comps, &ev);
    evaluate_phase_stable(t, p, xs, c.n, c.comps, &el);
    double norm = 0.0;
    for (int64_t a = 0; a < na; ++a) {
      const int64_t i = act[a];
      lnphiv[i] = std::log(ev.phi[i]);
      lnphil[i] = std::log(el.phi[i]);
      g[a] = std::log(ys[i]) + lnphiv[i] - std::log(xs[i]) - lnphil[i];
      norm += g[a] * g[a];
    }
    return std::isfinite(norm) ? norm : INFINITY;
  };
  double g[kMaxComponents], lv[kMaxComponents], ll[kMaxComponents];
  double norm = residual(v, g, lv, ll);
  for (int it = 0; it < 30; ++it) {
    ++*iterations;
    if (norm < 1e-24) {
      double V = 0.0;
      for (int64_t a = 0; a < na; ++a) V += v[act[a]];
      for (int64_t i = 0; i < c.n; ++i)
        k[i] = c.z[i] > 0.0 ? std::exp(std::clamp(ll[i] - lv[i], -575.0, 575.0)) : k[i];
      *beta = rachford_rice(c.z, k, c.n, x, y);
      return *beta > 0.0 && *beta < 1.0 && std::fabs(*beta - V) < 1e-8;
    }
    double V = 0.0, L = 0.0;
    for (int64_t a = 0; a < na; ++a) {
      V += v[act[a]];
      L += l[act[a]];
    }
    static double h[kMaxComponents][kMaxComponents];  // 32 KB: off the stack
    double dv[kMaxComponents], yv[kMaxComponents], xl[kMaxComponents];
    for (int64_t a = 0; a < na; ++a) {
      yv[a] = v[act[a]] / V;
      xl[a] = l[act[a]] / L;
    }
    for (int64_t a = 0; a < na; ++a) {
      const int64_t i = act[a];
      double sv = 0.0, sl = 0.0;
      for (int64_t b = 0; b < na; ++b) {
        const int64_t j = act[b];
        sv += ev.dphi_dc[i][j] / ev.phi[i] * yv[b];
        sl += el.dphi_dc[i][j] / el.phi[i] * xl[b];
      }
      for (int64_t b = 0; b < na; ++b) {
        const int64_t j = act[b];
        h[a][b] = -1.0 / V - 1.0 / L + (ev.dphi_dc[i][j] / ev.phi[i] - sv) / V +
                  (el.dphi_dc[i][j] / el.phi[i] - sl) / L;
      }
      h[a][a] += 1.0 / v[i] + 1.0 / l[i];
      dv[a] = -g[a];
    }
    if (!solve_dense(h, dv, na)) return false;
    double alpha = 1.0;
    for (int64_t a = 0; a < na; ++a) {
      const int64_t i = act[a];
      if (v[i] + dv[a] <= 0.0) alpha = std::min(alpha, 0.9 * v[i] / -dv[a]);
      if (v[i] + dv[a] >= c.z[i]) alpha = std::min(alpha, 0.9 * l[i] / dv[a]);
    }
    bool taken = false;
    for (int back = 0; back < 8 && !taken; ++back, alpha *= 0.5) {
      double vt[kMaxComponents], gt[kMaxComponents], lvt[kMaxComponents], llt[kMaxComponents];
      for (int64_t i = 0; i < c.n; ++i) vt[i] = v[i];
      for (int64_t a = 0; a < na; ++a) vt[act[a]] = v[act[a]] + alpha * dv[a];
      const double nt = residual(vt, gt, lvt, llt);
      if (nt < norm) {
        for (int64_t i = 0; i < c.n; ++i) {
          v[i] = vt[i];
          l[i] = c.z[i] - v[i];
          lv[i] = lvt[i];
          ll[i] = llt[i];
        }
        for (int64_t a = 0; a < na; ++a) g[a] = gt[a];
        norm = nt;
        taken = true;
      }
    }
    if (!taken) return false;
  }
  return false;
}

// Successive substitution on ln K with a dominant-eigenvalue extrapolation
// every fifth step; where it slows (still moving after 20 steps, near a
// critical point), Newton steps take over. k holds the start and returns
// the converged K-values.
bool successive_substitution(const Ctx& c, double t, double p, double* k, double* beta,
                             double* x, double* y, int* iterations) {
  double lnk[kMaxComponents], d_prev[kMaxComponents], d[kMaxComponents];
  for (int64_t i = 0; i < c.n; ++i) lnk[i] = std::log(k[i]);
  bool have_prev = false;
  for (int it = 1; it <= 2000; ++it) {
    *iterations = it;
    *beta = rachford_rice(c.z, k, c.n, x, y);
    double xs[kMaxComponents], ys[kMaxComponents];
    for (int64_t i = 0; i < c.n; ++i) {
      xs[i] = x[i];
      ys[i] = y[i];
    }
    normalise(xs, c.n);
    normalise(ys, c.n);
    double kn[kMaxComponents];
    equilibrium_k(c, t, p, xs, ys, kn);
    double change = 0.0, triv = 0.0;
    for (int64_t i = 0; i < c.n; ++i) {
      d[i] = std::log(kn[i]) - lnk[i];
      change += d[i] * d[i];
    }
    bool extrapolated = false;
    if (have_prev && it % 5 == 0) {
      double num = 0.0, den = 0.0;
      for (int64_t i = 0; i < c.n; ++i) {
        num += d[i] * d[i];
        den += d_prev[i] * d[i];
      }
      const double lambda = den != 0.0 ? num / den : 0.0;
      if (lambda > 0.0 && lambda < 0.95) {
        const double f = 1.0 / (1.0 - lambda);
        for (int64_t i = 0; i < c.n; ++i) lnk[i] += f * d[i];
        extrapolated = true;
      }
    }
    if (!extrapolated)
      for (int64_t i = 0; i < c.n; ++i) lnk[i] += d[i];
    for (int64_t i = 0; i < c.n; ++i) {
      d_prev[i] = d[i];
      lnk[i] = std::clamp(lnk[i], -575.0, 575.0);
      k[i] = std::exp(lnk[i]);
      triv += lnk[i] * lnk[i];
    }
    have_prev = true;
    if (triv < 1e-10) return false;  // fell onto the trivial solution
    if (c.model == Model::peng_robinson && it % 20 == 0 && change >= 1e-22 && change < 1e-2) {
      double kn[kMaxComponents], xn[kMaxComponents], yn[kMaxComponents], bn;
      for (int64_t i = 0; i < c.n; ++i) kn[i] = k[i];
      int nits = it;
      if (newton_split(c, t, p, kn, &bn, xn, yn, &nits)) {
        for (int64_t i = 0; i < c.n; ++i) {
          k[i] = kn[i];
          x[i] = xn[i];
          y[i] = yn[i];
        }
        *beta = bn;
        *iterations = nits;
        return true;
      }
    }
    if (change < 1e-22) {
      *beta = rachford_rice(c.z, k, c.n, x, y);
      return true;
    }
  }
  return false;
}

// Wilson K-values and the incipient composition they give a feed of phase
// `feed`: w ~ z K for a liquid feed, w ~ z / K for a vapour feed.
void wilson_incipient(const Ctx& c, double t, double p, Phase feed, double* w, double* k) {
  wilson_k(c, t, p, k);
  for (int64_t i = 0; i < c.n; ++i) w[i] = feed == Phase::liquid ? c.z[i] * k[i] : c.z[i] / k[i];
  normalise(w, c.n);
}

// The incipient phase of a single-phase feed of phase `feed` (ln phi with
// its own root in lnphi_feed): its composition w in equilibrium with the
// feed by successive substitution on w_i ~ z_i phiF_i(z) / phiI_i(w), the
// incipient phase with its own root (vapour for a liquid feed, liquid for a
// vapour feed), started from the Wilson K-values and then from the most
// (vapour) or least (liquid) volatile component almost pure. k gets
// phiL / phiV at the feed and w. False when every start falls onto the feed
// (deep in one phase the cubic often has no root of the incipient kind at
// all): w is then the Wilson K-values' incipient composition and k those
// K-values.
bool incipient_phase(const Ctx& c, double t, double p, Phase feed, const double* lnphi_feed,
                     double* w, double* k) {
  const Phase inc = feed == Phase::liquid ? Phase::vapour : Phase::liquid;
  const bool vapour = inc == Phase::vapour;
  double kw[kMaxComponents], lnphi[kMaxComponents], W[kMaxComponents];
  wilson_k(c, t, p, kw);
  int64_t extreme = -1;
  for (int64_t i = 0; i < c.n; ++i)
    if (c.z[i] > 0.0 && (extreme < 0 || (vapour ? kw[i] > kw[extreme] : kw[i] < kw[extreme])))
      extreme = i;
  for (int start = 0; start < 2; ++start) {
    for (int64_t i = 0; i < c.n; ++i) {
      if (start == 0) W[i] = vapour ? c.z[i] * kw[i] : c.z[i] / kw[i];
      else W[i] = c.z[i] > 0.0 ? (i == extreme ? 1.0 : 1e-3 * c.z[i]) : 0.0;
    }
    bool collapsed = false, settled = false;
    // Successive substitution on ln W with a dominant-eigenvalue
    // extrapolation every fifth step (slow near a critical point otherwise).
    double step_prev[kMaxComponents];
    bool have_prev = false;
    for (int it = 1; it <= 3000 && !collapsed; ++it) {
      for (int64_t i = 0; i < c.n; ++i) w[i] = W[i];
      normalise(w, c.n);
      pr_lnphi(c, inc, t, p, w, lnphi, nullptr, false);
      double change = 0.0, step[kMaxComponents], lnW[kMaxComponents];
      for (int64_t i = 0; i < c.n; ++i) {
        step[i] = 0.0;
        lnW[i] = std::log(std::max(W[i], 1e-300));
        if (c.z[i] <= 0.0) continue;
        const double next = std::clamp(std::log(c.z[i]) + lnphi_feed[i] - lnphi[i], -700.0, 700.0);
        step[i] = next - lnW[i];
        change += step[i] * step[i];
      }
      double f = 1.0;
      if (have_prev && it % 5 == 0) {
        double num = 0.0, den = 0.0;
        for (int64_t i = 0; i < c.n; ++i) {
          num += step[i] * step[i];
          den += step_prev[i] * step[i];
        }
        const double lambda = den != 0.0 ? num / den : 0.0;
        if (lambda > 0.0 && lambda < 0.95) f = 1.0 / (1.0 - lambda);
      }
      double sum = 0.0;
      for (int64_t i = 0; i < c.n; ++i) {
        step_prev[i] = step[i];
        W[i] = c.z[i] > 0.0 ? std::exp(std::clamp(lnW[i] + f * step[i], -700.0, 700.0)) : 0.0;
        sum += W[i];
      }
      have_prev = true;
      double dist = 0.0;  // of the normalised composition from the feed
      for (int64_t i = 0; i < c.n; ++i) {
        if (c.z[i] <= 0.0) continue;
        const double d = std::log(std::max(W[i] / sum, 1e-300) / c.z[i]);
        dist += d * d;
      }
      collapsed = dist < 1e-8;
      if (change < 1e-24) {
        settled = true;
        break;
      }
    }
    if (collapsed || !settled) continue;
    for (int64_t i = 0; i < c.n; ++i) w[i] = W[i];
    normalise(w, c.n);
    if (vapour) model_k(c, t, p, c.z, w, k);
    else model_k(c, t, p, w, c.z, k);
    return true;
  }
  wilson_incipient(c, t, p, feed, w, k);
  return false;
}

// Where a single-phase result's K-values are put when they lie on the other
// side of the phase boundary.
constexpr double kSideLimit = 0.9;

// Temperature-pressure flash.
bool tp(const Ctx& c, double t, double p, FlashResult* r) {
  double k[kMaxComponents], x[kMaxComponents], y[kMaxComponents];
  if (!c.composition_dependent) {
    model_k(c, t, p, c.z, c.z, k);
    const double beta = rachford_rice(c.z, k, c.n, x, y);
    finish(c, t, p, beta, x, y, r);
    r->iterations = 1;
    r->converged = true;
    return true;
  }
  if (c.warm_start && c.have_warm) {
    for (int64_t i = 0; i < c.n; ++i) k[i] = c.warm_k[i];
    double beta;
    int its = 0;
    if (successive_substitution(c, t, p, k, &beta, x, y, &its) && beta > 0.0 && beta < 1.0) {
      finish(c, t, p, beta, x, y, r);
      for (int64_t i = 0; i < c.n; ++i) c.warm_k[i] = k[i];
      r->iterations = its;
      r->converged = true;
      return true;
    }
    c.have_warm = false;
  }
  Stability st;
  stability(c, t, p, &st);
  if (!st.stable) {
    for (int64_t i = 0; i < c.n; ++i) k[i] = st.k[i];
    double beta;
    int its = 0;
    if (successive_substitution(c, t, p, k, &beta, x, y, &its)) {
      finish(c, t, p, beta, x, y, r);
      if (c.warm_start && beta > 0.0 && beta < 1.0) {
        for (int64_t i = 0; i < c.n; ++i) c.warm_k[i] = k[i];
        c.have_warm = true;
      }
      r->iterations = its;
      r->converged = true;
      return true;
    }
  }
  // One phase: the feed, with the incipient phase from the stability test
  // when its trial phase is one, else from its own iteration (or Wilson's).
  const bool liquid = st.feed == Phase::liquid;
  double w[kMaxComponents];
  bool from_trial = st.stable && !st.incipient_trivial;
  if (from_trial) {
    for (int64_t i = 0; i < c.n; ++i) w[i] = st.incipient[i];
    if (liquid) model_k(c, t, p, c.z, w, k);
    else model_k(c, t, p, w, c.z, k);
    // The trial stands on a real root; where the services put that phase on
    // a pseudo-root its K-values do not give it back, and the incipient
    // phase is searched with the services' roots instead.
    double sum = 0.0, wk[kMaxComponents];
    for (int64_t i = 0; i < c.n; ++i) sum += wk[i] = liquid ? c.z[i] * k[i] : c.z[i] / k[i];
    for (int64_t i = 0; i < c.n && from_trial; ++i)
      if (std::fabs(wk[i] / sum - w[i]) > 1e-10) from_trial = false;
  }
  if (!from_trial) incipient_phase(c, t, p, st.feed, st.lnphi_feed, w, k);
  // The K-values stay on the present phase's side (sum z K < 1 for a
  // liquid, sum z / K < 1 for a vapour), so that a Rachford-Rice split of
  // them gives this vapour fraction again: where they are not (Wilson's far
  // from their range, or a trial near a critical point), a common factor
  // puts them there, which leaves the incipient composition as it is.
  double side = 0.0;
  for (int64_t i = 0; i < c.n; ++i) side += liquid ? c.z[i] * k[i] : c.z[i] / k[i];
  if (side >= kSideLimit) {
    const double f = liquid ? kSideLimit / side : side / kSideLimit;
    for (int64_t i = 0; i < c.n; ++i) k[i] *= f;
  }
  for (int64_t i = 0; i < c.n; ++i) {
    x[i] = liquid ? c.z[i] : w[i];
    y[i] = liquid ? w[i] : c.z[i];
  }
  finish(c, t, p, liquid ? 0.0 : 1.0, x, y, r, k);
  r->iterations = 1;
  r->converged = st.stable;
  return st.stable;
}

// The vapour-fraction function at fixed beta: sum z (K - 1)/(1 + beta (K - 1))
// with K converged on the compositions that beta gives (warm start in k).
double vf_function(const Ctx& c, double t, double p, double beta, double* k, double* x,
                   double* y, bool wilson) {
  for (int pass = 0; pass < (c.composition_dependent && !wilson ? 100 : 1); ++pass) {
    if (wilson) {
      wilson_k(c, t, p, k);
    } else if (pass == 0 && !c.composition_dependent) {
      model_k(c, t, p, c.z, c.z, k);
    }
    for (int64_t i = 0; i < c.n; ++i) {
      x[i] = c.z[i] / (1.0 + beta * (k[i] - 1.0));
      y[i] = k[i] * x[i];
    }
    if (!c.composition_dependent || wilson) break;
    normalise(x, c.n);
    normalise(y, c.n);
    double kn[kMaxComponents], change = 0.0;
    equilibrium_k(c, t, p, x, y, kn);
    for (int64_t i = 0; i < c.n; ++i) {
      const double dl = std::log(kn[i] / k[i]);
      change += dl * dl;
      k[i] = kn[i];
    }
    if (change < 1e-24) break;
  }
  double g = 0.0;
  for (int64_t i = 0; i < c.n; ++i) g += c.z[i] * (k[i] - 1.0) / (1.0 + beta * (k[i] - 1.0));
  return g;
}

// Brackets a sign change of f by steps growing from u0 within [umin, umax]:
// first the way a rising function's sign points, then, for functions that
// are not monotone after all, the other way from u0.
template <class F>
bool bracket(F& f, double u0, double umin, double umax, double* a, double* fa, double* b,
             double* fb, bool reverse_first = false) {
  const double f0 = f(std::clamp(u0, umin, umax));
  for (int pass = 0; pass < 2; ++pass) {
    double ua = std::clamp(u0, umin, umax), va = f0, step = 0.05;
    const double dir = (f0 > 0.0 ? -1.0 : 1.0) * ((pass == 0) != reverse_first ? 1.0 : -1.0);
    for (int it = 0; it < 60; ++it) {
      const double ub = std::clamp(ua + dir * step, umin, umax);
      if (ub == ua) break;
      const double vb = f(ub);
      if (!std::isfinite(vb)) break;
      if ((va > 0.0) != (vb > 0.0)) {
        *a = ua;
        *fa = va;
        *b = ub;
        *fb = vb;
        return true;
      }
      ua = ub;
      va = vb;
      step *= 1.6;
    }
  }
  *a = *b = std::clamp(u0, umin, umax);
  *fa = *fb = f0;
  return false;
}

// Root of a function of u = ln(T) or ln(P): bracketed as above, then the
// Illinois variant of regula falsi with bisections.
template <class F>
bool monotone_root(F f, double u0, double umin, double umax, double tol, double* root,
                   bool reverse_first = false) {
  double a, fa, b, fb;
  if (!bracket(f, u0, umin, umax, &a, &fa, &b, &fb, reverse_first)) {
    *root = b;
    return false;
  }
  if (fa == 0.0 || fb == 0.0) {
    *root = fa == 0.0 ? a : b;
    return true;
  }
  return illinois(f, a, fa, b, fb, tol, root);
}

constexpr double kTmin = 5.0, kTmax = 5000.0, kPmin = 1.0, kPmax = 1e10;
constexpr double kFluidTcFraction = 0.2;

// A bubble point (dew point) by Newton's method on the saturation equations
// in ln K and u = ln T (ln P), each phase on the root of its kind (the
// incipient vapour of a bubble point on the vapour root, the feed on the
// liquid one; a pseudo-root where the cubic has none of that kind), or with
// stable_roots each on its stable real root (a dense incipient phase on
// the one root a supercritical fluid has):
//   F_i = ln K_i + ln phi_i(w) - ln phi_i(z)   (bubble: w = z K, the vapour)
//   F_i = ln K_i - ln phi_i(w) + ln phi_i(z)   (dew: w = z / K, the liquid)
//   F_n = sum w - 1,
// with the analytic Jacobian of the composition formula (w used as given,
// unnormalised: sum w = 1 at the answer). Steps in u at most 0.2, in ln K at
// most 3, shortened until |F| falls. From u and the K-values k (in and
// out); false when it stalls or falls onto the trivial solution K = 1.
bool saturation_newton(const Ctx& c, bool solve_t, double t, double p, bool bubble, bool stable_roots,
                       double* u, double* k, int* evaluations) {
  const int64_t n = c.n;
  if (n + 1 > kMaxComponents || c.model != Model::peng_robinson) return false;
  static PhaseEvaluation ew, ez;  // 32 KB each: off the stack
  static double jac[kMaxComponents][kMaxComponents];
  double lnk[kMaxComponents], f[kMaxComponents + 1], w[kMaxComponents];
  for (int64_t i = 0; i < n; ++i) lnk[i] = std::log(k[i]);
  double uu = *u;
  const Phase inc = bubble ? Phase::vapour : Phase::liquid, feed = bubble ? Phase::liquid : Phase::vapour;
  const unsigned roots = stable_roots ? kPhi | kRealRoots | kStableRoot : kPhi;
  auto state_at = [&](double ux, double* tt, double* pp) {
    *tt = solve_t ? std::exp(ux) : t;
    *pp = solve_t ? p : std::exp(ux);
  };
  // F at (lk, ux), from ln phi alone (w as it gives).
  auto residual = [&](const double* lk, double ux, double* out) {
    double tt, pp;
    state_at(ux, &tt, &pp);
    double sum = 0.0;
    for (int64_t i = 0; i < n; ++i) {
      w[i] = bubble ? c.z[i] * std::exp(lk[i]) : c.z[i] * std::exp(-lk[i]);
      sum += w[i];
    }
    if (!(sum > 0.0) || !std::isfinite(sum)) return static_cast<double>(INFINITY);
    ++*evaluations;
    Eval e_w, e_z;
    if (!evaluate(inc, c.model, tt, pp, w, n, c.comps, roots, &e_w) ||
        !evaluate(feed, c.model, tt, pp, c.z, n, c.comps, roots, &e_z))
      return static_cast<double>(INFINITY);
    double norm = 0.0;
    for (int64_t i = 0; i < n; ++i) {
      const double d = e_w.lnphi[i] - e_z.lnphi[i];
      out[i] = lk[i] + (bubble ? d : -d);
      norm += out[i] * out[i];
    }
    out[n] = sum - 1.0;
    norm += out[n] * out[n];
    return std::isfinite(norm) ? norm : static_cast<double>(INFINITY);
  };
  // The derivatives at ux and the w of the last residual: ew with every
  // derivative, dz_du[i] = d ln phi_i(z) / du.
  double dz_du[kMaxComponents];
  auto derivatives = [&](double ux) {
    double tt, pp;
    state_at(ux, &tt, &pp);
    const bool ok = stable_roots ? evaluate_phase_stable(tt, pp, w, n, c.comps, &ew)
                                 : evaluate_phase(inc, tt, pp, w, n, c.comps, c.selector, &ew);
    if (solve_t) {
      Eval e_z;
      evaluate(feed, c.model, tt, pp, c.z, n, c.comps, roots | kPhiT, &e_z);
      for (int64_t i = 0; i < n; ++i) dz_du[i] = tt * e_z.dlnphi_dt[i];
    } else {
      if (stable_roots) evaluate_phase_stable(tt, pp, c.z, n, c.comps, &ez);
      else evaluate_phase(feed, tt, pp, c.z, n, c.comps, c.selector, &ez);
      for (int64_t i = 0; i < n; ++i) dz_du[i] = pp * ez.dphi_dp[i] / ez.phi[i];
    }
    return ok;
  };
  double norm = residual(lnk, uu, f);
  int short_steps = 0;
  for (int it = 0; it < 40; ++it) {
    if (!std::isfinite(norm)) return false;
    double big = 0.0;
    for (int64_t i = 0; i < n; ++i) big = std::max(big, std::fabs(lnk[i]));
    if (big < 1e-4) return false;  // the trivial solution
    if (norm < 1e-24) {
      *u = uu;
      for (int64_t i = 0; i < n; ++i) k[i] = std::exp(lnk[i]);
      return true;
    }
    // Jacobian at the point of f.
    if (!derivatives(uu)) return false;
    const double scale = std::exp(uu);  // d/du = T d/dT (P d/dP)
    double rhs[kMaxComponents];
    const double sgn = bubble ? 1.0 : -1.0;
    for (int64_t i = 0; i < n; ++i) {
      for (int64_t j = 0; j < n; ++j) jac[i][j] = (i == j ? 1.0 : 0.0) + ew.dphi_dc[i][j] / ew.phi[i] * w[j];
      const double dw = scale * (solve_t ? ew.dphi_dt[i] : ew.dphi_dp[i]) / ew.phi[i];
      jac[i][n] = sgn * (dw - dz_du[i]);
      rhs[i] = -f[i];
    }
    for (int64_t j = 0; j < n; ++j) jac[n][j] = sgn * w[j];
    jac[n][n] = 0.0;
    rhs[n] = -f[n];
    if (!solve_dense(jac, rhs, n + 1)) return false;
    double alpha = 1.0;
    if (std::fabs(rhs[n]) > 0.2) alpha = 0.2 / std::fabs(rhs[n]);
    for (int64_t i = 0; i < n; ++i)
      if (std::fabs(rhs[i]) * alpha > 3.0) alpha = 3.0 / std::fabs(rhs[i]);
    bool taken = false;
    const double before = norm;
    for (int back = 0; back < 10; ++back, alpha *= 0.5) {
      double lt[kMaxComponents], ft[kMaxComponents + 1];
      for (int64_t i = 0; i < n; ++i) lt[i] = lnk[i] + alpha * rhs[i];
      const double ut = uu + alpha * rhs[n];
      const double nt = residual(lt, ut, ft);
      if (nt < norm) {
        for (int64_t i = 0; i < n; ++i) lnk[i] = lt[i];
        for (int64_t i = 0; i <= n; ++i) f[i] = ft[i];
        uu = ut;
        norm = nt;
        taken = true;
        break;
      }
    }
    // Stalled: no decrease, or three steps in a row that are short or take
    // off less than a tenth of |F|^2 (a minimum of |F| away from a root, as
    // where the root kind asked does not hold the answer).
    short_steps = taken && (alpha < 1.0 / 32.0 || norm > 0.9 * before) ? short_steps + 1 : 0;
    if (!taken || short_steps >= 3) return false;
  }
  return false;
}

// Vapour-fraction flash for composition-dependent K-values, from
// the start u0 (ln T or ln P). Inside the two-phase region the TP flash's
// vapour fraction itself is matched, so the result is a TP flash. At the
// boundary (bubble, dew) the change of phase count is bracketed by TP
// flashes and the point polished on the vapour-fraction function inside
// that bracket, from the two-phase side's K-values.
bool vf_flash_eos(const Ctx& c, bool solve_t, double t, double p, double beta, double u0,
                  FlashResult* r) {
  const double sign = solve_t ? 1.0 : -1.0;
  // Temperatures below a fifth of the feed's mole-averaged critical
  // temperature are no fluid's (every liquid has frozen there); the cubic
  // still has splits down there (liquid-liquid ones at 15 K), which are no
  // bubble or dew points.
  double tpc = 0.0;
  for (int64_t i = 0; i < c.n; ++i) tpc += c.z[i] * component(c.comps[i])->tc;
  const double umin = std::log(solve_t ? std::max(kTmin, kFluidTcFraction * tpc) : kPmin);
  const double umax = std::log(solve_t ? kTmax : kPmax);
  auto tt = [&](double u) { return solve_t ? std::exp(u) : t; };
  auto pp = [&](double u) { return solve_t ? p : std::exp(u); };
  double u;
  if (beta > 0.0 && beta < 1.0) {
    double u_two = u0;  // the last two-phase point seen
    auto f = [&](double uu) {
      tp(c, tt(uu), pp(uu), r);
      if (r->phases == 2) u_two = uu;
      return sign * (r->vf - beta);
    };
    // A vapour fraction that falls with T (retrograde) or jumps at a mixture
    // critical point can send the first search to a discontinuity; the
    // further searches start from a two-phase point it saw, both ways.
    for (int attempt = 0; attempt < 3; ++attempt) {
      const double start = attempt == 0 ? u0 : u_two;
      const bool ok = monotone_root(f, start, umin, umax, 1e-14, &u, attempt == 1);
      const bool flashed = tp(c, tt(u), pp(u), r);
      r->converged = ok && flashed && r->phases == 2 && std::fabs(r->vf - beta) < 1e-8;
      if (r->converged) break;
    }
    return r->converged;
  }
  const bool bubble = beta <= 0.0;
  // Newton's method on the saturation equations from u_start and the
  // K-values k, taken when it ends on a point that passes the verification.
  auto newton_from = [&](double u_start, const double* k0) {
    double un = std::clamp(u_start, umin, umax), k[kMaxComponents];
    int evaluations = 0;
    bool solved = false;
    for (int rule = 0; rule < 2 && !solved; ++rule) {
      un = std::clamp(u_start, umin, umax);
      for (int64_t i = 0; i < c.n; ++i) k[i] = k0[i];
      solved = saturation_newton(c, solve_t, t, p, bubble, rule == 1, &un, k, &evaluations) && un >= umin &&
               un <= umax;
    }
    if (!solved) return false;
    double x[kMaxComponents], y[kMaxComponents];
    for (int64_t i = 0; i < c.n; ++i) {
      x[i] = bubble ? c.z[i] : c.z[i] / k[i];
      y[i] = bubble ? c.z[i] * k[i] : c.z[i];
    }
    FlashResult direct = *r;
    finish(c, tt(un), pp(un), beta, x, y, &direct);
    Verification v;
    if (!verify_equilibrium(direct.t, direct.p, c.z, direct.x, direct.y, direct.vf, true, c.n, c.comps,
                            c.selector, &v)) {
        return false;
    }
    *r = direct;
    r->converged = true;
    r->iterations = evaluations;
    c.verified = true;
    return true;
  };
  {
    // From the Wilson point's K-values.
    double k[kMaxComponents];
    wilson_k(c, tt(std::clamp(u0, umin, umax)), pp(std::clamp(u0, umin, umax)), k);
    if (newton_from(u0, k)) return true;
  }
  {
    // The direct way first: the vapour-fraction function (each phase on
    // its stable real root, the incipient composition converged inside)
    // solved from the Wilson solution within +-0.7 in ln T (ln P). Taken
    // when it lands on a non-trivial point that passes the verification;
    // otherwise (near a critical point, or no such point) the search below.
    double k[kMaxComponents], x[kMaxComponents], y[kMaxComponents];
    wilson_k(c, tt(u0), pp(u0), k);
    auto g = [&](double uu) { return sign * vf_function(c, tt(uu), pp(uu), beta, k, x, y, false); };
    double ud;
    if (monotone_root(g, u0, std::max(umin, u0 - 0.7), std::min(umax, u0 + 0.7), 1e-14, &ud)) {
      vf_function(c, tt(ud), pp(ud), beta, k, x, y, false);
      double dist = 0.0;
      for (int64_t i = 0; i < c.n; ++i) dist += std::log(k[i]) * std::log(k[i]);
      if (dist >= 1e-4) {
        FlashResult direct = *r;
        finish(c, tt(ud), pp(ud), beta, x, y, &direct);
        Verification v;
        if (verify_equilibrium(direct.t, direct.p, c.z, direct.x, direct.y, direct.vf, true, c.n, c.comps,
                               c.selector, &v)) {
          *r = direct;
          r->converged = true;
          c.verified = true;
          return true;
        }
      }
    }
  }
  // The boundary sought lies between a one-phase state and a two-phase one
  // whose vapour fraction is on the side of the target (below 0.5 for a
  // bubble point, above for a dew point): near a mixture critical point the
  // one-phase side's label (its single root's density) says nothing, and a
  // dew boundary borders one-phase states too. Walk both ways from the
  // start with growing steps until such a pair of neighbours is found.
  auto two_phase = [&](double uu) {
    tp(c, tt(uu), pp(uu), r);
    return r->phases == 2;
  };
  auto state = [&](double uu) {
    if (!two_phase(uu)) return 0;
    return (bubble ? r->vf < 0.5 : r->vf > 0.5) ? 1 : 2;
  };
  const double start = std::clamp(u0, umin, umax);
  double a = start, b = start;  // one-phase end, two-phase end
  bool found = false;
  // 1. A two-phase point: even steps of 0.01 in ln T (ln P) for 30 steps
  //    each way, then growing ones (a near-critical two-phase strip can be
  //    narrow).
  double u2 = start;
  bool have_two = state(start) != 0;
  {
    // 0. Where the feed's own cubic has two roots of equal Gibbs energy, the
    //    state lies in the two-phase region however narrow it is (an
    //    azeotrope's band of 4e-4 in ln T).
    double v;
    const bool eq = solve_t ? pr_saturation_temperature(c.comps, c.z, c.n, p, &v)
                            : pr_saturation_pressure(c.comps, c.z, c.n, t, &v);
    if (!have_two && eq && std::log(v) > umin && std::log(v) < umax && state(std::log(v)) != 0) {
      u2 = std::log(v);
      have_two = true;
    }
  }
  double step = 0.01;
  for (int it = 1; it <= 90 && !have_two; ++it) {
    if (it > 30) step *= 1.15;
    const double off = it <= 30 ? 0.01 * it : 0.3 + step;
    bool inside = false;
    for (double dir : {1.0, -1.0}) {
      const double uu = start + dir * off;
      if (uu < umin || uu > umax) continue;
      inside = true;
      if (state(uu) != 0) {
        u2 = uu;
        have_two = true;
        break;
      }
    }
    if (!inside) break;
  }
  if (!have_two) {
    // A band narrower than those steps (near a cricondenbar): a fine scan
    //    over Wilson's two-phase band, widened by 0.02 each way.
    double wk[kMaxComponents], wx[kMaxComponents], wy[kMaxComponents], uw;
    auto gw = [&](double uu) { return sign * vf_function(c, tt(uu), pp(uu), bubble ? 1.0 : 0.0, wk, wx, wy, true); };
    double lo = start, hi = start;
    if (monotone_root(gw, start, umin, umax, 1e-10, &uw)) {
      lo = std::min(start, uw);
      hi = std::max(start, uw);
    }
    lo = std::max(umin, lo - 0.02);
    hi = std::min(umax, hi + 0.02);
    const double h = std::max((hi - lo) / 96.0, 2e-4);
    for (double uu = lo; uu <= hi && !have_two; uu += h)
      if (state(uu) != 0) {
        u2 = uu;
        have_two = true;
      }
  }
  if (have_two) {
    // Newton from the two-phase state's K-values.
    state(u2);
    double k[kMaxComponents];
    for (int64_t i = 0; i < c.n; ++i) k[i] = r->k[i];
    if (newton_from(u2, k)) return true;
  }
  // 2. From it, both ways with steps growing from 0.002, to the first
  //    one-phase state: a boundary of the kind sought when the last
  //    two-phase state before it has its vapour fraction on the target's
  //    side.
  for (int dir = 0; dir < 2 && have_two && !found; ++dir) {
    double prev = u2, d = 0.002;
    int prev_state = state(u2);
    for (int it = 0; it < 200; ++it, d *= 1.3) {
      const double uu = std::clamp(prev + (dir == 0 ? d : -d), umin, umax);
      if (uu == prev) break;
      const int su = state(uu);
      if (su == 0) {
        if (prev_state == 1) {
          a = uu;
          b = prev;
          found = true;
        }
        break;
      }
      prev = uu;
      prev_state = su;
    }
  }
  if (!found) {
    // No bubble (dew) point at this pressure (temperature) within the limits.
    tp(c, tt(start), pp(start), r);
    r->converged = false;
    r->no_saturation_point = true;
    return false;
  }
  for (int it = 0; it < 200 && std::fabs(b - a) > 1e-7; ++it) {
    const double m = 0.5 * (a + b);
    if (two_phase(m)) b = m; else a = m;
  }
  // The two-phase side of the bracket gives the starting K-values.
  const double u_two = b, u_one = a;
  tp(c, tt(u_two), pp(u_two), r);
  double k[kMaxComponents], x[kMaxComponents], y[kMaxComponents];
  for (int64_t i = 0; i < c.n; ++i) k[i] = r->k[i];
  auto g = [&](double uu) { return sign * vf_function(c, tt(uu), pp(uu), beta, k, x, y, false); };
  const double lo = std::min(u_one, u_two), hi = std::max(u_one, u_two);
  const double margin = 1e-5;  // room for the fugacity-exact point just outside
  bool ok = monotone_root(g, u_two, lo - margin, hi + margin, 1e-14, &u);
  vf_function(c, tt(u), pp(u), beta, k, x, y, false);
  double dist = 0.0;
  for (int64_t i = 0; i < c.n; ++i) dist += std::log(k[i]) * std::log(k[i]);
  ok = ok && dist >= 1e-8;
  if (!ok) {
    // Stay with the single-phase side of the bracket.
    tp(c, tt(u_one), pp(u_one), r);
    r->converged = std::fabs(hi - lo) < 1e-6;
    return r->converged;
  }
  finish(c, tt(u), pp(u), beta, x, y, r);
  r->converged = true;
  return true;
}

// A pure component's saturation temperature at P (solve_t) or pressure at
// T: equal fugacities of the cubic's liquid and vapour roots for
// Peng-Robinson (none at or above the critical point), ln Ps = ln P for the
// composition-free models. *u gets its logarithm.
bool pure_saturation(const Ctx& c, bool solve_t, double t, double p, double* u) {
  if (c.model == Model::peng_robinson) {
    double v = 0.0;
    const double one = 1.0;
    const bool ok = solve_t ? pr_saturation_temperature(c.comps, &one, 1, p, &v)
                            : pr_saturation_pressure(c.comps, &one, 1, t, &v);
    const Component& k = *component(c.comps[0]);
    *u = std::log(ok ? v : (solve_t ? k.tc : k.pc));
    return ok;
  }
  auto f = [&](double uu) {
    const double tt = solve_t ? std::exp(uu) : t, pp = solve_t ? p : std::exp(uu);
    double k;
    model_k(c, tt, pp, c.z, c.z, &k);
    return (solve_t ? 1.0 : -1.0) * std::log(k);
  };
  const double guess = solve_t ? t : p;
  const double u0 = std::log(guess > 0.0 ? guess : (solve_t ? 300.0 : 1e5));
  return solve_t ? monotone_root(f, u0, std::log(kTmin), std::log(kTmax), 1e-14, u)
                 : monotone_root(f, u0, std::log(kPmin), std::log(kPmax), 1e-14, u);
}

// The saturated pure component with vapour fraction beta: the liquid on
// the cubic's liquid root, the vapour on its vapour root. Where it has no
// saturation (at or above its critical point) the answer is the one-phase
// fluid at the given value and the guess, not converged, and says so.
bool pure_split(const Ctx& c, bool solve_t, double t, double p, double beta, FlashResult* r) {
  double u;
  if (!pure_saturation(c, solve_t, t, p, &u)) {
    const double guess = solve_t ? (t > 0.0 ? t : std::exp(u)) : (p > 0.0 ? p : std::exp(u));
    tp(c, solve_t ? guess : t, solve_t ? p : guess, r);
    r->converged = false;
    r->no_saturation_point = true;
    return false;
  }
  const double one = 1.0;
  finish(c, solve_t ? std::exp(u) : t, solve_t ? p : std::exp(u), beta, &one, &one, r);
  r->converged = true;
  return true;
}

// Vapour-fraction flash: T at given P (solve_t) or P at given T.
bool vf_flash(const Ctx& c, bool solve_t, double t, double p, double beta, FlashResult* r) {
  double k[kMaxComponents], x[kMaxComponents], y[kMaxComponents];
  if (c.model == Model::constant_k) {
    // K-values without T or P: the split is fixed by the feed; the unknown
    // stays at its guess (or the reference state).
    tp(c, t > 0.0 ? t : kReferenceT, p > 0.0 ? p : kReferenceP, r);
    r->converged = false;
    return false;
  }
  if (c.n == 1) return pure_split(c, solve_t, t, p, beta, r);
  const double sign = solve_t ? 1.0 : -1.0;  // g rises with T, falls with P
  auto run = [&](bool wilson, double u0, double* u) {
    auto g = [&](double uu) {
      const double tt = solve_t ? std::exp(uu) : t, pp = solve_t ? p : std::exp(uu);
      return sign * vf_function(c, tt, pp, beta, k, x, y, wilson);
    };
    return solve_t ? monotone_root(g, u0, std::log(kTmin), std::log(kTmax), 1e-13, u)
                   : monotone_root(g, u0, std::log(kPmin), std::log(kPmax), 1e-13, u);
  };
  const double given_guess = solve_t ? t : p;
  double u0 = std::log(given_guess > 0.0 ? given_guess : (solve_t ? 300.0 : 1e5));
  double u;
  bool ok = run(true, u0, &u);
  if (c.composition_dependent) return vf_flash_eos(c, solve_t, t, p, beta, ok ? u : u0, r);
  if (c.model != Model::wilson) {
    if (!ok) u = u0;
    if (c.composition_dependent) {
      // warm start from the Wilson solution's K-values
      const double tt = solve_t ? std::exp(u) : t, pp = solve_t ? p : std::exp(u);
      wilson_k(c, tt, pp, k);
    }
    ok = run(false, u, &u);
  }
  const double ts = solve_t ? std::exp(u) : t, ps = solve_t ? p : std::exp(u);
  vf_function(c, ts, ps, beta, k, x, y, c.model == Model::wilson);
  bool trivial = false;
  if (c.composition_dependent) {
    double dist = 0.0;
    for (int64_t i = 0; i < c.n; ++i) dist += std::log(k[i]) * std::log(k[i]);
    trivial = dist < 1e-8;
  }
  finish(c, ts, ps, beta, x, y, r);
  r->converged = ok && !trivial;
  return r->converged;
}

// Duty flash: product molar enthalpy h at given P (solve_t) or T.
bool duty_flash(const Ctx& c, bool solve_t, double t, double p, double h, FlashResult* r) {
  const double sign = solve_t ? 1.0 : -1.0;
  double umin = std::log(solve_t ? kTmin : kPmin), umax = std::log(solve_t ? kTmax : kPmax);
  if (c.n == 1 && c.model != Model::constant_k) {
    // A pure component's enthalpy jumps at saturation: a target between the
    // saturated liquid's and vapour's is met by the split between them, any
    // other on the one-phase side it lies on.
    FlashResult liquid, vapour;
    if (pure_split(c, solve_t, t, p, 0.0, &liquid) && pure_split(c, solve_t, t, p, 1.0, &vapour) &&
        vapour.h > liquid.h) {
      if (h >= liquid.h && h <= vapour.h)
        return pure_split(c, solve_t, t, p, (h - liquid.h) / (vapour.h - liquid.h), r);
      const double us = std::log(solve_t ? liquid.t : liquid.p);
      // The liquid side lies below the saturation temperature, above its
      // pressure.
      const bool low_side = (h < liquid.h) == solve_t;
      const double edge = 1e-12 * std::max(1.0, std::fabs(us));
      if (low_side) umax = us - edge;
      else umin = us + edge;
    }
  }
  auto f = [&](double u) {
    const double tt = solve_t ? std::exp(u) : t, pp = solve_t ? p : std::exp(u);
    tp(c, tt, pp, r);
    return sign * (r->h - h) / (1.0 + std::fabs(h));
  };
  const double given_guess = solve_t ? t : p;
  const double u0 = std::clamp(std::log(given_guess > 0.0 ? given_guess : (solve_t ? 300.0 : 1e5)), umin, umax);
  double u;
  const bool ok = monotone_root(f, u0, umin, umax, 1e-13, &u);
  const bool flashed = tp(c, solve_t ? std::exp(u) : t, solve_t ? p : std::exp(u), r);
  r->converged = ok && flashed && std::fabs(r->h - h) <= 1e-6 * (1.0 + std::fabs(h));
  return r->converged;
}

// Marks a Peng-Robinson split whose two phases both stand on the cubic's
// liquid root (on_liquid_root) as two liquids: y becomes the less dense
// one (larger molar volume), and its enthalpy is the liquid root's.
void mark_liquid_liquid(const Ctx& c, FlashResult* r) {
  r->liquid_liquid = false;
  if (c.model != Model::peng_robinson || r->phases != 2) return;
  if (!on_liquid_root(r->t, r->p, r->x, c.n, c.comps) || !on_liquid_root(r->t, r->p, r->y, c.n, c.comps)) return;
  r->liquid_liquid = true;
  Eval ex, ey;
  evaluate(Phase::liquid, c.model, r->t, r->p, r->x, c.n, c.comps, kH | kV | kRealRoots | kStableRoot, &ex);
  evaluate(Phase::liquid, c.model, r->t, r->p, r->y, c.n, c.comps, kH | kV | kRealRoots | kStableRoot, &ey);
  if (ey.v < ex.v) {
    for (int64_t i = 0; i < c.n; ++i) {
      std::swap(r->x[i], r->y[i]);
      r->k[i] = r->x[i] > 0.0 ? r->y[i] / r->x[i] : 1.0;
    }
    r->vf = 1.0 - r->vf;
    std::swap(ex, ey);
  }
  r->hl = ex.h;
  r->hv = ey.h;
  r->h = r->vf * r->hv + (1.0 - r->vf) * r->hl;
}

// A split of the feed between the trial phase w and each reference phase
// (K = w / ref, then ref / w), each phase on its stable real root; the
// first that passes the verification replaces r.
bool resplit_from_trial(const Ctx& c, const double* w, const double* const* refs, int nrefs,
                        FlashResult* r) {
  // Splits already found wanting (r's own when it has two phases, then each
  // attempt's that fails): an attempt that lands on one again is not
  // verified afresh. Matched on ln K either way round.
  double rejected[5][kMaxComponents];
  int nrejected = 0;
  auto remember = [&](const double* x, const double* y) {
    if (nrejected == 5) return;
    for (int64_t i = 0; i < c.n; ++i)
      rejected[nrejected][i] = std::log(std::max(y[i], 1e-300) / std::max(x[i], 1e-300));
    ++nrejected;
  };
  auto known = [&](const double* x, const double* y) {
    for (int j = 0; j < nrejected; ++j) {
      double same = 0.0, swapped = 0.0;
      for (int64_t i = 0; i < c.n; ++i) {
        const double lk = std::log(std::max(y[i], 1e-300) / std::max(x[i], 1e-300));
        same = std::max(same, std::fabs(lk - rejected[j][i]));
        swapped = std::max(swapped, std::fabs(lk + rejected[j][i]));
      }
      if (std::min(same, swapped) < 1e-7) return true;
    }
    return false;
  };
  if (r->phases == 2) remember(r->x, r->y);
  for (int attempt = 0; attempt < 2 * nrefs; ++attempt) {
    const double* other = refs[attempt / 2];
    double k[kMaxComponents], x[kMaxComponents], y[kMaxComponents], beta;
    for (int64_t i = 0; i < c.n; ++i) {
      const double oi = std::max(other[i], 1e-300), wi = std::max(w[i], 1e-300);
      k[i] = attempt % 2 == 0 ? wi / oi : oi / wi;
    }
    int its = 0;
    if (!successive_substitution(c, r->t, r->p, k, &beta, x, y, &its) || !(beta > 0.0 && beta < 1.0))
      continue;
    if (known(x, y)) continue;
    Verification v2;
    if (!verify_equilibrium(r->t, r->p, c.z, x, y, beta, false, c.n, c.comps, c.selector, &v2)) {
      remember(x, y);
      continue;
    }
    FlashResult split = *r;
    finish(c, r->t, r->p, beta, x, y, &split);
    mark_liquid_liquid(c, &split);
    split.iterations = r->iterations + its;
    split.converged = true;
    *r = split;
    return true;
  }
  return false;
}

// Three phases from a split x, y in equilibrium and the trial w that finds
// it unstable: successive substitution on K_ij = phi_i(x) / phi_i(phase j)
// (j = y, w; each phase on its stable real root), the fractions of y and w
// from the Rachford-Rice equations of three phases,
// sum_i z_i (K_ij - 1) / E_i = 0, E_i = 1 + b_y (K_iy - 1) + b_w (K_iw - 1),
// by Newton steps on the convex -sum_i z_i ln E_i kept where every E_i > 0.
// Taken when all three fractions are positive, the fugacities equal and x
// stable (the phases share one tangent plane); r gets the split.
bool three_phase_flash(const Ctx& c, const double* w0, FlashResult* r) {
  const int64_t n = c.n;
  double k[2][kMaxComponents], ph[3][kMaxComponents];
  for (int64_t i = 0; i < n; ++i) {
    const double xi = std::max(r->x[i], 1e-300);
    k[0][i] = std::clamp(std::max(r->y[i], 1e-300) / xi, 1e-250, 1e250);
    k[1][i] = std::clamp(std::max(w0[i], 1e-300) / xi, 1e-250, 1e250);
  }
  double b[2] = {r->vf * 0.9, 0.1 * (1.0 - r->vf)};
  auto e_of = [&](const double* bb, int64_t i) {
    return 1.0 + bb[0] * (k[0][i] - 1.0) + bb[1] * (k[1][i] - 1.0);
  };
  auto objective = [&](const double* bb) {
    double q = 0.0;
    for (int64_t i = 0; i < n; ++i) {
      const double e = e_of(bb, i);
      if (!(e > 0.0)) return static_cast<double>(INFINITY);
      if (c.z[i] > 0.0) q -= c.z[i] * std::log(e);
    }
    return q;
  };
  bool settled = false;
  double prev_step[2][kMaxComponents] = {};
  for (int outer = 0; outer < 1000 && !settled; ++outer) {
    if (!std::isfinite(objective(b))) b[0] = b[1] = 0.0;  // E = 1 everywhere
    for (int it = 0; it < 100; ++it) {
      double f[2] = {0, 0}, jm[2][2] = {{0, 0}, {0, 0}};
      for (int64_t i = 0; i < n; ++i) {
        const double e = e_of(b, i);
        for (int a = 0; a < 2; ++a) {
          f[a] += c.z[i] * (k[a][i] - 1.0) / e;
          for (int d = 0; d < 2; ++d) jm[a][d] -= c.z[i] * (k[a][i] - 1.0) * (k[d][i] - 1.0) / (e * e);
        }
      }
      const double det = jm[0][0] * jm[1][1] - jm[0][1] * jm[1][0];
      if (!(std::fabs(det) > 0.0) || !std::isfinite(det)) return false;
      const double d0 = (-f[0] * jm[1][1] + f[1] * jm[0][1]) / det;
      const double d1 = (-f[1] * jm[0][0] + f[0] * jm[1][0]) / det;
      const double q0 = objective(b);
      double alpha = 1.0, bt[2];
      for (int back = 0; back < 60; ++back, alpha *= 0.5) {
        bt[0] = b[0] + alpha * d0;
        bt[1] = b[1] + alpha * d1;
        if (objective(bt) <= q0) break;
      }
      if (!(objective(bt) <= q0)) break;
      b[0] = bt[0];
      b[1] = bt[1];
      if (std::fabs(alpha * d0) + std::fabs(alpha * d1) < 1e-15) break;
    }
    for (int64_t i = 0; i < n; ++i) {
      const double e = e_of(b, i);
      ph[0][i] = c.z[i] / e;
      ph[1][i] = k[0][i] * ph[0][i];
      ph[2][i] = k[1][i] * ph[0][i];
    }
    double lnphi[3][kMaxComponents];
    for (int j = 0; j < 3; ++j) {
      normalise(ph[j], n);
      stable_lnphi(c.model, Phase::liquid, r->t, r->p, ph[j], n, c.comps, lnphi[j], nullptr);
    }
    // The substitution's step in ln K, lengthened every fifth outer step
    // by the dominant eigenvalue of the last two (as the two-phase
    // substitution does); settled on the plain step.
    double change = 0.0, num = 0.0, den = 0.0, step[2][kMaxComponents];
    for (int a = 0; a < 2; ++a)
      for (int64_t i = 0; i < n; ++i) {
        step[a][i] = 0.0;
        if (c.z[i] <= 0.0) continue;
        const double lk = std::clamp(lnphi[0][i] - lnphi[a + 1][i], -575.0, 575.0);
        step[a][i] = lk - std::log(k[a][i]);
        change += step[a][i] * step[a][i];
        num += step[a][i] * step[a][i];
        den += prev_step[a][i] * step[a][i];
      }
    double f = 1.0;
    if (outer > 0 && outer % 5 == 0 && den != 0.0) {
      const double lambda = num / den;
      if (lambda > 0.0 && lambda < 0.95) f = 1.0 / (1.0 - lambda);
    }
    for (int a = 0; a < 2; ++a)
      for (int64_t i = 0; i < n; ++i) {
        prev_step[a][i] = step[a][i];
        if (c.z[i] <= 0.0) continue;
        k[a][i] = std::exp(std::clamp(std::log(k[a][i]) + f * step[a][i], -575.0, 575.0));
      }
    settled = change < 1e-20;
  }
  const double frac[3] = {1.0 - b[0] - b[1], b[0], b[1]};
  if (!settled || !(frac[0] > 0.0 && frac[1] > 0.0 && frac[2] > 0.0)) return false;
  // The check: equal fugacities (every pair against x) and x stable. The
  // tangent plane of x runs once, in the verification of x against y; the
  // pair x, w needs its fugacities alone.
  Verification vw;
  fugacity_check(c.model, r->t, r->p, c.z, ph[0], ph[2], true, n, c.comps, &vw);
  if (!vw.equilibrium) return false;
  Verification vy;
  verify_equilibrium(r->t, r->p, c.z, ph[0], ph[1], 0.5, false, n, c.comps, c.selector, &vy);
  if (!vy.equilibrium || !vy.stable) return false;
  // Ordered by falling molar volume.
  double vol[3];
  int order[3] = {0, 1, 2};
  for (int j = 0; j < 3; ++j) {
    Eval e;
    evaluate(Phase::vapour, c.model, r->t, r->p, ph[j], n, c.comps, kPhi | kV | kRealRoots | kStableRoot, &e);
    vol[j] = e.v;
  }
  std::sort(order, order + 3, [&](int a, int d) { return vol[a] > vol[d]; });
  for (int j = 0; j < 3; ++j) {
    const int o = order[j];
    r->phase_fraction[j] = frac[o];
    r->phase_liquid[j] = on_liquid_root(r->t, r->p, ph[o], n, c.comps);
    for (int64_t i = 0; i < n; ++i) r->phase_composition[j][i] = ph[o][i];
  }
  r->three_phase_split = true;
  return true;
}

// Every answer of a composition-dependent model is verified on real roots
// before it is called converged. A one-phase temperature-pressure answer
// that the tangent-plane test finds unstable is split afresh from the trial
// phase found (K = w / z, then z / w), and so is a split in equilibrium
// (between the trial and each of its phases); an answer that still fails
// is not converged.
void three_phase_answer(const Ctx& c, FlashSpec spec, double h, FlashResult* r);

void verify_result(const Ctx& c, FlashSpec spec, double vf, double h, FlashResult* r) {
  if (c.verified && r->converged) return;
  const bool saturation = (spec == FlashSpec::p_vf || spec == FlashSpec::t_vf) && (vf <= 0.0 || vf >= 1.0);
  Verification v;
  if (verify_equilibrium(r->t, r->p, c.z, r->x, r->y, r->vf, saturation, c.n, c.comps, c.selector, &v)) {
    if (spec == FlashSpec::t_p) mark_liquid_liquid(c, r);
    return;
  }
  if (spec == FlashSpec::t_p && v.checked && !v.stable && r->phases == 1) {
    const double* refs[1] = {c.z};
    if (resplit_from_trial(c, v.trial, refs, 1, r)) return;
  }
  if (spec == FlashSpec::t_p && v.checked && v.equilibrium && !v.stable && r->phases == 2) {
    // A split in equilibrium that a trial phase finds unstable (the
    // metastable vapour-liquid split beside two liquids): split the feed
    // afresh between the trial and each phase of the split.
    double x[kMaxComponents], y[kMaxComponents];
    for (int64_t i = 0; i < c.n; ++i) x[i] = r->x[i], y[i] = r->y[i];
    const double* refs[2] = {x, y};
    if (resplit_from_trial(c, v.trial, refs, 2, r)) return;
    r->three_phases = true;
    r->trial_distance = v.min_tangent_plane_distance;
    for (int64_t i = 0; i < c.n; ++i) r->trial[i] = v.trial[i];
    three_phase_flash(c, v.trial, r);
  }
  // A duty or vapour-fraction answer on two phases in equilibrium that a
  // trial phase finds unstable lies in a three-phase region.
  if (spec != FlashSpec::t_p && v.checked && v.equilibrium && !v.stable && r->phases == 2)
    three_phase_answer(c, spec, h, r);
  r->converged = false;
}

// The T-P answer at t, p from scratch (the split, its check, the fresh
// splits from the trial phase, the three-phase split) into r; true with a
// three-phase split, whose enthalpy (each phase on its own root) goes to h3.
bool three_phase_at(const Ctx& c0, double t, double p, FlashResult* r, double* h3) {
  Ctx c = c0;
  c.warm_start = c.have_warm = c.verified = false;
  tp(c, t, p, r);
  verify_result(c, FlashSpec::t_p, 0.0, 0.0, r);
  if (!r->three_phase_split) return false;
  double sum = 0.0;
  for (int j = 0; j < 3; ++j) {
    StateProperties sp;
    if (!state_properties(r->phase_liquid[j] ? Phase::liquid : Phase::vapour, t, p, r->phase_composition[j], c.n,
                          c.comps, c.selector, &sp))
      return false;
    sum += r->phase_fraction[j] * sp.h;
  }
  *h3 = sum;
  return std::isfinite(sum);
}

// A duty or vapour-fraction flash whose two-phase answer r is unstable: the
// stable state has three phases. A vapour-fraction flash reports them at
// r's T and P. A duty flash solves its free variable (T at given P, ln P
// at given T) by secant steps, each point's three-phase split taken afresh,
// until the split's enthalpy meets the target h; its answer is the split
// there (h the split's, whether or not it meets the target: the last point
// reached, r's own T and P where the first step finds no split).
// Either way the answer is not converged: it is no two-phase answer.
void three_phase_answer(const Ctx& c, FlashSpec spec, double h, FlashResult* r) {
  const bool duty = spec == FlashSpec::p_duty || spec == FlashSpec::t_duty;
  const bool solve_t = spec == FlashSpec::p_duty || spec == FlashSpec::p_vf;
  const double t = r->t, p = r->p;
  auto at = [&](double u, FlashResult* out, double* hh) {
    return three_phase_at(c, solve_t ? u : t, solve_t ? p : std::exp(u), out, hh);
  };
  FlashResult a;
  double ha = 0.0;
  const double u0 = solve_t ? t : std::log(p);
  const bool found = at(u0, &a, &ha);
  if (!a.three_phases) return;
  const int iterations = r->iterations;
  if (!duty || !found) {
    *r = a;
    r->iterations += iterations;
    return;
  }
  const double tol = 1e-9 * (1.0 + std::fabs(h));
  double u = u0, f = ha - h, du = solve_t ? 1e-3 * u0 : 1e-3;
  FlashResult best = a;
  double best_h = ha;
  for (int it = 0; it < 40 && std::fabs(f) > tol; ++it) {
    FlashResult b;
    double hb = 0.0;
    int shorten = 0;
    while (!at(u + du, &b, &hb) && shorten < 8) {
      du *= 0.5;
      ++shorten;
    }
    if (shorten == 8) break;
    const double fb = hb - h;
    const double slope = (fb - f) / du;
    u += du;
    f = fb;
    best = b;
    best_h = hb;
    if (!(std::fabs(slope) > 0.0) || !std::isfinite(slope)) break;
    du = -f / slope;
    if (solve_t) du = std::clamp(du, -0.1 * u, 0.1 * u);
    else du = std::clamp(du, -0.5, 0.5);
    if (std::fabs(du) <= 1e-14 * std::max(1.0, std::fabs(u))) break;
  }
  *r = best;
  r->h = best_h;
  r->iterations += iterations;
}

// Components with zero feed take no part in the equilibrium: the flash runs
// on the present ones alone (one present component is a pure fluid), and
// the absent ones get x = y = 0 exactly and the model's K-values at
// infinite dilution in the phases found, which are finite.
bool flash_present(const Ctx& c, const int64_t* present, int64_t np, const FlashRequest& req,
                   FlashResult* out) {
  int64_t comps[kMaxComponents];
  double z[kMaxComponents];
  for (int64_t a = 0; a < np; ++a) {
    comps[a] = c.comps[present[a]];
    z[a] = c.z[present[a]];
  }
  FlashResult sub;
  const bool ok = flash(comps, z, np, c.selector, req, &sub);
  *out = sub;
  for (int64_t i = 0; i < c.n; ++i) out->x[i] = out->y[i] = 0.0;
  for (int64_t a = 0; a < np; ++a) {
    out->x[present[a]] = sub.x[a];
    out->y[present[a]] = sub.y[a];
  }
  double k[kMaxComponents];
  kvalues(out->t, out->p, out->x, out->y, c.n, c.comps, c.selector, k, nullptr);
  for (int64_t i = 0; i < c.n; ++i) out->k[i] = std::clamp(k[i], 1e-250, 1e250);
  for (int64_t a = 0; a < np; ++a) out->k[present[a]] = sub.k[a];
  return ok;
}

}  // namespace

bool is_stable(double t, double p, const double* z, int64_t n, const int64_t* comps,
               int64_t selector, double* k_guess) {
  Ctx c;
  c.comps = comps;
  c.n = std::clamp<int64_t>(n, 0, kMaxComponents);
  c.selector = selector;
  model_from_selector(selector, &c.model);
  c.composition_dependent = c.model == Model::peng_robinson;
  for (int64_t i = 0; i < c.n; ++i) c.z[i] = std::max(z[i], 0.0);
  normalise(c.z, c.n);
  if (!usable_state(t, p, c.z, c.n, comps)) return true;
  if (!c.composition_dependent) {
    double k[kMaxComponents];
    model_k(c, t, p, c.z, c.z, k);
    const double beta = rachford_rice(c.z, k, c.n, nullptr, nullptr);
    if (k_guess)
      for (int64_t i = 0; i < c.n; ++i) k_guess[i] = k[i];
    return beta <= 0.0 || beta >= 1.0;
  }
  Stability st;
  stability(c, t, p, &st);
  if (!st.stable && k_guess)
    for (int64_t i = 0; i < c.n; ++i) k_guess[i] = st.k[i];
  return st.stable;
}

bool flash(const int64_t* comps, const double* z, int64_t n, int64_t selector,
           const FlashRequest& req, FlashResult* out) {
  Ctx c;
  c.comps = comps;
  c.n = std::clamp<int64_t>(n, 0, kMaxComponents);
  c.selector = selector;
  const bool known_model = model_from_selector(selector, &c.model);
  c.composition_dependent = c.model == Model::peng_robinson;
  for (int64_t i = 0; i < c.n; ++i) c.z[i] = std::isfinite(z[i]) ? std::max(z[i], 0.0) : 0.0;
  double sum = 0.0;
  for (int64_t i = 0; i < c.n; ++i) sum += c.z[i];
  if (sum > 1e-300) {
    for (int64_t i = 0; i < c.n; ++i) c.z[i] /= sum;
  } else {
    for (int64_t i = 0; i < c.n; ++i) c.z[i] = 1.0 / static_cast<double>(c.n);
  }
  out->converged = false;
  out->iterations = 0;
  out->no_saturation_point = false;
  out->liquid_liquid = out->three_phases = out->three_phase_split = false;
  out->trial_distance = 0.0;
  const bool need_t = req.spec == FlashSpec::t_p || req.spec == FlashSpec::t_duty ||
                      req.spec == FlashSpec::t_vf;
  const bool need_p = req.spec == FlashSpec::t_p || req.spec == FlashSpec::p_duty ||
                      req.spec == FlashSpec::p_vf;
  const bool t_ok = std::isfinite(req.t) && req.t > 0.0, p_ok = std::isfinite(req.p) && req.p > 0.0;
  if (c.n == 0 || (need_t && !t_ok) || (need_p && !p_ok) ||
      !usable_state(t_ok ? req.t : kReferenceT, p_ok ? req.p : kReferenceP, c.z, c.n, comps)) {
    out->t = req.t;
    out->p = req.p;
    out->vf = 0.0;
    out->phases = 0;
    out->h = out->hl = out->hv = out->duty = 0.0;
    for (int64_t i = 0; i < c.n; ++i) {
      out->x[i] = out->y[i] = c.z[i];
      out->k[i] = 1.0;
    }
    return false;
  }
  int64_t present[kMaxComponents], np = 0;
  for (int64_t i = 0; i < c.n; ++i)
    if (c.z[i] > 0.0) present[np++] = i;
  if (np < c.n) return flash_present(c, present, np, req, out);
  const double flow = std::isfinite(req.flow) && req.flow > 0.0 ? req.flow : 1.0;
  const double h_target = req.feed_h + req.duty / flow;
  const double vf = std::clamp(std::isfinite(req.vf) ? req.vf : 0.0, 0.0, 1.0);
  c.warm_start = req.spec != FlashSpec::t_p;
  switch (req.spec) {
    case FlashSpec::t_p: tp(c, req.t, req.p, out); break;
    case FlashSpec::p_vf: vf_flash(c, true, t_ok ? req.t : 0.0, req.p, vf, out); break;
    case FlashSpec::t_vf: vf_flash(c, false, req.t, p_ok ? req.p : 0.0, vf, out); break;
    case FlashSpec::p_duty: duty_flash(c, true, t_ok ? req.t : 0.0, req.p, h_target, out); break;
    case FlashSpec::t_duty: duty_flash(c, false, req.t, p_ok ? req.p : 0.0, h_target, out); break;
  }
  if (c.composition_dependent) verify_result(c, req.spec, vf, h_target, out);
  out->duty = flow * (out->h - req.feed_h);
  if (!known_model) out->converged = false;
  return out->converged;
}

// ---- the host's flash services -------------------------------------------

void ThermoBackend::flash(double* stream, int64_t method, int64_t code, double,
                          double* spec1, double* spec2, double* spec3, double*) {
  const StreamView v = stream_view(stream);
  const int64_t n = std::clamp<int64_t>(v.nc, 0, kMaxComponents);
  FlashRequest req;
  req.spec = flash_spec_from_code(code);
  req.feed_h = *v.h;
  req.flow = *v.total;
  switch (req.spec) {
    case FlashSpec::p_duty: req.p = *spec1; req.duty = *spec2; req.t = *spec3; break;
    case FlashSpec::p_vf: req.p = *spec1; req.vf = *spec2; req.t = *spec3; break;
    case FlashSpec::t_duty: req.t = *spec1; req.duty = *spec2; req.p = *spec3; break;
    case FlashSpec::t_vf: req.t = *spec1; req.vf = *spec2; req.p = *spec3; break;
    case FlashSpec::t_p: req.t = *spec1; req.p = *spec2; break;
  }
  FlashResult r;
  thermo::flash(v.comps, v.flows, n, method, req, &r);
  publish_flash_result(r.t, r.p, r.vf, r.duty, n, v.comps, r.k);
}

void ThermoBackend::flash_ext(int64_t n, const int64_t* comps, const double* z, double* x,
                              double* y, double* t, double* p, double* vf, double* hp,
                              double* hlf, double* hvf, const int64_t* option_record,
                              int64_t code, int64_t* water_option) {
  const int64_t nn = std::clamp<int64_t>(n, 0, kMaxComponents);
  FlashRequest req;
  // codes: 1 P and hp, 2 T and P, 3 P and vf, 4 T and hp, 5 T and vf
  switch (code) {
    case 1: req.spec = FlashSpec::p_duty; break;
    case 3: req.spec = FlashSpec::p_vf; break;
    case 4: req.spec = FlashSpec::t_duty; break;
    case 5: req.spec = FlashSpec::t_vf; break;
    default: req.spec = FlashSpec::t_p; break;
  }
  req.t = *t;
  req.p = *p;
  req.vf = *vf;
  req.feed_h = *hp;
  req.duty = 0.0;
  req.flow = 1.0;
  FlashResult r;
  thermo::flash(comps, z, nn, option_record[0], req, &r);
  for (int64_t i = 0; i < nn; ++i) {
    x[i] = r.x[i];
    y[i] = r.y[i];
  }
  *t = r.t;
  *p = r.p;
  *vf = r.vf;
  *hp = r.h;
  *hlf = r.hl;
  *hvf = r.hv;
  *water_option = 0;
}

}  // namespace refhost::thermo
