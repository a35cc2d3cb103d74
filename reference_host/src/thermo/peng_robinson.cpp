// Peng-Robinson mixture parameters and the cubic's roots.
#include "peng_robinson.h"

#include <algorithm>
#include <cmath>

namespace refhost::thermo {
namespace detail {
namespace {
RootRule root_rule = RootRule::standard;
}  // namespace
}  // namespace detail

void set_root_rule(RootRule r) { detail::root_rule = r; }
RootRule root_rule() { return detail::root_rule; }

}  // namespace refhost::thermo

namespace refhost::thermo::detail {

namespace {

// The parameters of the last component list evaluated.
struct MixtureCache {
  int64_t n = -1;
  int64_t comps[kMaxComponents];
  uint64_t version = ~uint64_t{0};
  bool any_kij = false;
  double omk[kMaxComponents][kMaxComponents];  // 1 - kij
  double ci[kMaxComponents], kappa[kMaxComponents], tc[kMaxComponents], b_i[kMaxComponents];
  double t = -1.0;
  double s[kMaxComponents], ds[kMaxComponents], d2s[kMaxComponents];
};

const MixtureCache& mixture_cache(double t, int64_t n, const int64_t* comps) {
  static MixtureCache c;
  const uint64_t version = definitions_version();
  bool same = c.n == n && c.version == version;
  for (int64_t i = 0; i < n && same; ++i) same = c.comps[i] == comps[i];
  if (!same) {
    c.n = n;
    c.version = version;
    c.t = -1.0;
    const bool table_kij = any_kij();
    c.any_kij = false;
    for (int64_t i = 0; i < n; ++i) {
      c.comps[i] = comps[i];
      const Component& k = *component(comps[i]);
      c.kappa[i] = 0.37464 + 1.54226 * k.omega - 0.26992 * k.omega * k.omega;
      c.ci[i] = std::sqrt(kOmegaA) * kGasConstant * k.tc / std::sqrt(k.pc);
      c.tc[i] = k.tc;
      c.b_i[i] = kOmegaB * kGasConstant * k.tc / k.pc;
    }
    for (int64_t i = 0; i < n; ++i)
      for (int64_t j = 0; j <= i; ++j) {
        const double kk = table_kij && i != j ? kij(comps[i], comps[j]) : 0.0;
        c.omk[i][j] = c.omk[j][i] = 1.0 - kk;
        if (kk != 0.0) c.any_kij = true;
      }
  }
  if (c.t != t) {
    c.t = t;
    for (int64_t i = 0; i < n; ++i) {
      const double sq = std::sqrt(t * c.tc[i]);
      c.s[i] = c.ci[i] * (1.0 + c.kappa[i] * (1.0 - std::sqrt(t / c.tc[i])));
      c.ds[i] = -c.ci[i] * c.kappa[i] / (2.0 * sq);
      c.d2s[i] = c.ci[i] * c.kappa[i] / (4.0 * t * sq);
    }
  }
  return c;
}

}  // namespace

void pr_mixture(double t, double p, const double* c, int64_t n, const int64_t* comps,
                bool with_d2a, PRMixture* m) {
  m->n = n;
  m->t = t;
  m->p = p;
  m->comps = comps;
  const double R = kGasConstant;
  const MixtureCache& mc = mixture_cache(t, n, comps);
  m->any_kij = mc.any_kij;
  m->omk = mc.omk;
  double b = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    m->s[i] = mc.s[i];
    m->ds[i] = mc.ds[i];
    m->d2s[i] = mc.d2s[i];
    m->b_i[i] = mc.b_i[i];
    b += c[i] * m->b_i[i];
  }
  double a = 0.0, da = 0.0, d2a = 0.0;
  if (!m->any_kij) {
    double sc = 0.0, dsc = 0.0, d2sc = 0.0;
    for (int64_t j = 0; j < n; ++j) {
      sc += c[j] * m->s[j];
      dsc += c[j] * m->ds[j];
      d2sc += c[j] * m->d2s[j];
    }
    for (int64_t i = 0; i < n; ++i) {
      m->psi[i] = m->s[i] * sc;
      m->dpsi[i] = m->ds[i] * sc + m->s[i] * dsc;
    }
    a = sc * sc;
    da = 2.0 * sc * dsc;
    d2a = 2.0 * (dsc * dsc + sc * d2sc);
  } else {
    // psi_i = s_i sum_j c_j (1 - kij) s_j and its T derivatives.
    double cs[kMaxComponents], cds[kMaxComponents], cd2s[kMaxComponents];
    for (int64_t j = 0; j < n; ++j) {
      cs[j] = c[j] * m->s[j];
      cds[j] = c[j] * m->ds[j];
      cd2s[j] = c[j] * m->d2s[j];
    }
    for (int64_t i = 0; i < n; ++i) {
      const double* omk = mc.omk[i];
      double ss = 0.0, sds = 0.0, sd2s = 0.0;
      for (int64_t j = 0; j < n; ++j) {
        ss += omk[j] * cs[j];
        sds += omk[j] * cds[j];
      }
      if (with_d2a)
        for (int64_t j = 0; j < n; ++j) sd2s += omk[j] * cd2s[j];
      const double psi = m->s[i] * ss, dpsi = m->ds[i] * ss + m->s[i] * sds;
      m->psi[i] = psi;
      m->dpsi[i] = dpsi;
      a += c[i] * psi;
      da += c[i] * dpsi;
      if (with_d2a) d2a += c[i] * (m->d2s[i] * ss + 2.0 * m->ds[i] * sds + m->s[i] * sd2s);
    }
  }
  m->a = a;
  m->da = da;
  m->d2a = d2a;
  m->b = b;
  m->A = a * p / (R * R * t * t);
  m->B = b * p / (R * t);
}

int pr_roots(double A, double B, double* roots) {
  // Z^3 + c2 Z^2 + c1 Z + c0 = 0
  const double c2 = -(1.0 - B);
  const double c1 = A - 3.0 * B * B - 2.0 * B;
  const double c0 = -(A * B - B * B - B * B * B);
  auto f = [&](double z) { return ((z + c2) * z + c1) * z + c0; };
  auto fz = [&](double z) { return (3.0 * z + 2.0 * c2) * z + c1; };
  // Depressed cubic Z = u - c2/3: u^3 + pu + q = 0.
  const double pp = c1 - c2 * c2 / 3.0;
  const double qq = 2.0 * c2 * c2 * c2 / 27.0 - c2 * c1 / 3.0 + c0;
  const double disc = qq * qq / 4.0 + pp * pp * pp / 27.0;
  double r[3];
  int nr = 0;
  if (disc > 0.0) {
    const double sd = std::sqrt(disc);
    const double u = std::cbrt(-qq / 2.0 + sd) + std::cbrt(-qq / 2.0 - sd);
    r[nr++] = u - c2 / 3.0;
  } else {
    const double m = 2.0 * std::sqrt(std::max(-pp / 3.0, 0.0));
    double arg = m > 0.0 ? 3.0 * qq / (pp * m) : 0.0;
    arg = std::clamp(arg, -1.0, 1.0);
    const double theta = std::acos(arg) / 3.0;
    for (int k = 0; k < 3; ++k)
      r[nr++] = m * std::cos(theta - 2.0 * M_PI * k / 3.0) - c2 / 3.0;
  }
  // Newton polish of each root.
  for (int k = 0; k < nr; ++k) {
    for (int it = 0; it < 3; ++it) {
      const double d = fz(r[k]);
      if (d == 0.0) break;
      const double step = f(r[k]) / d;
      if (!std::isfinite(step)) break;
      r[k] -= step;
    }
  }
  std::sort(r, r + nr);
  int out = 0;
  for (int k = 0; k < nr; ++k) {
    if (!(r[k] > B) || !std::isfinite(r[k])) continue;
    if (out > 0 && std::fabs(r[k] - roots[out - 1]) < 1e-14 * std::max(1.0, r[k])) continue;
    roots[out++] = r[k];
  }
  return out;
}

bool pr_root(Phase ph, double A, double B, double* z) {
  double roots[3];
  const int nr = pr_roots(A, B, roots);
  if (nr == 0) {
    *z = ph == Phase::liquid ? B * 1.0001 + 1e-12 : 1.0;
    return false;
  }
  *z = ph == Phase::liquid ? roots[0] : roots[nr - 1];
  return true;
}

namespace {


// With eta = b/v, B = eta/(1 - eta) - theta eta^2/(1 + 2 eta - eta^2), and
// dB/d eta = 0 where theta = Theta(eta) = D^2 / (2 eta (1 + eta) (1 - eta)^2),
// D = 1 + 2 eta - eta^2. ln Theta and its derivative:
double ln_spinodal_theta(double e) {
  const double d = 1.0 + 2.0 * e - e * e;
  return 2.0 * std::log(d) - std::log(2.0 * e * (1.0 + e)) - 2.0 * std::log(1.0 - e);
}
double dln_spinodal_theta(double e) {
  const double d = 1.0 + 2.0 * e - e * e;
  return 4.0 * (1.0 - e) / d - 1.0 / e - 1.0 / (1.0 + e) + 2.0 / (1.0 - e);
}

// The root of ln Theta(eta) = ln theta in (lo, hi), where ln Theta is
// monotone: Newton steps kept inside a shrinking bracket.
double spinodal_on(double lo, double hi, double ln_theta) {
  const bool falling = dln_spinodal_theta(0.5 * (lo + hi)) < 0.0;
  double e = 0.5 * (lo + hi);
  for (int it = 0; it < 100; ++it) {
    const double g = ln_spinodal_theta(e) - ln_theta;
    if ((g > 0.0) == falling) lo = e;
    else hi = e;
    const double step = g / dln_spinodal_theta(e);
    double next = e - step;
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    if (std::fabs(next - e) <= 1e-15 * e) {
      e = next;
      break;
    }
    e = next;
  }
  return e;
}

// Where the cubic has one root and no loop, the kind the root is not on
// lives on that root too, except where the root is far from the critical
// reduced density (a dilute gas asked for its liquid, a compressed fluid far
// beyond eta_c asked for its vapour) or its A/B is just below the critical
// ratio: there that kind's reduced density is drawn towards eta_c by the
// weight w = max(w_gap, w_theta), each a C1 smoothstep: w_gap from 0 at
// |eta - eta_c| = kGapLow to 1 at kGapHigh, w_theta from 0 at
// kThetaLow * theta_c to 1 at theta_c, where the spinodal pseudo-roots of the
// loop begin (so the value is continuous there).
constexpr double kGapLow = 0.1, kGapHigh = 0.2, kThetaLow = 0.99;

struct Weight {
  double w = 0, dw_dgap = 0, dw_dtheta = 0;
};
double smoothstep(double u, double* du) {
  if (u <= 0.0) {
    *du = 0.0;
    return 0.0;
  }
  if (u >= 1.0) {
    *du = 0.0;
    return 1.0;
  }
  *du = 6.0 * u * (1.0 - u);
  return u * u * (3.0 - 2.0 * u);
}
Weight pseudo_weight(double gap, double theta) {
  const double lo = kThetaLow * kThetaCritical;
  double dg, dt;
  const double wg = smoothstep((gap - kGapLow) / (kGapHigh - kGapLow), &dg);
  const double wt = smoothstep((theta - lo) / (kThetaCritical - lo), &dt);
  Weight w;
  if (wg >= wt) {
    w.w = wg;
    w.dw_dgap = dg / (kGapHigh - kGapLow);
  } else {
    w.w = wt;
    w.dw_dtheta = dt / (kThetaCritical - lo);
  }
  return w;
}

}  // namespace

bool pr_spinodals(double theta, double* eta_v, double* eta_l, double* d_v, double* d_l) {
  if (!(theta > kThetaCritical) || !std::isfinite(theta)) return false;
  const double lt = std::log(theta);
  *eta_v = spinodal_on(0.0, kEtaCritical, lt);
  *eta_l = spinodal_on(kEtaCritical, 1.0, lt);
  // d eta / d theta = 1 / (theta d ln Theta / d eta).
  if (d_v) *d_v = 1.0 / (theta * dln_spinodal_theta(*eta_v));
  if (d_l) *d_l = 1.0 / (theta * dln_spinodal_theta(*eta_l));
  return true;
}

bool pr_phase_root(Phase ph, double A, double B, bool real_only, PRRoot* r, bool stable) {
  double roots[3];
  const int nr = pr_roots(A, B, roots);
  r->pseudo = false;
  r->z_a = r->z_b = 0.0;
  if (nr == 0) {
    r->z = ph == Phase::liquid ? B * 1.0001 + 1e-12 : 1.0;
    return false;
  }
  double zr = ph == Phase::liquid ? roots[0] : roots[nr - 1];
  const bool stable_only = stable || root_rule == RootRule::stable_real;
  if (stable_only && nr > 1) {
    // The real root of lower Gibbs energy, whatever the kind asked:
    // g_res/RT = Z - 1 - ln(Z - B) - A/(2 sqrt2 B) ln((Z + (1+sqrt2)B)/(Z + (1-sqrt2)B)).
    auto g = [&](double z) {
      return z - 1.0 - std::log(z - B) -
             A / (2.0 * M_SQRT2 * B) * std::log((z + (1.0 + M_SQRT2) * B) / (z + (1.0 - M_SQRT2) * B));
    };
    zr = g(roots[0]) < g(roots[nr - 1]) ? roots[0] : roots[nr - 1];
  }
  // The real root and its partial derivatives (implicit differentiation of
  // the cubic).
  r->z = zr;
  const double fZ = (3.0 * zr - 2.0 * (1.0 - B)) * zr + (A - 3.0 * B * B - 2.0 * B);
  const double fA = zr - B;
  const double fB = zr * zr - (6.0 * B + 2.0) * zr - A + 2.0 * B + 3.0 * B * B;
  if (fZ != 0.0) {
    r->z_a = -fA / fZ;
    r->z_b = -fB / fZ;
  }
  if (nr != 1 || real_only || stable_only || !(B > 0.0)) return true;
  const double theta = A / B;
  const double er = B / zr;
  const bool liquid_branch = er > kEtaCritical;
  if (liquid_branch == (ph == Phase::liquid)) return true;
  double ev = 0.0, el = 0.0, dv = 0.0, dl = 0.0;
  if (pr_spinodals(theta, &ev, &el, &dv, &dl)) {
    // A loop: the root lies beyond one kind's spinodal, and the other kind
    // has no root it could be on. Z = B / eta_s(A / B).
    const double e = liquid_branch ? ev : el, de = liquid_branch ? dv : dl;
    r->z = B / e;
    r->z_a = -de / (e * e);
    r->z_b = 1.0 / e + theta * de / (e * e);
    r->pseudo = true;
    return true;
  }
  // No loop: the fluid is one, and both kinds live on its root (a vapour
  // may be as dense as it likes), unless a liquid is asked of a dilute root
  // or of one just below the critical ratio: the weight above then draws the
  // liquid's reduced density towards the critical one,
  // eta = er + w (eta_c - er), er = B / Z_r, w of |er - eta_c| and A / B.
  if (root_rule == RootRule::by_density) {
    // The root is the liquid's when denser than the critical reduced
    // density, else the vapour's; the other kind on the pseudo-root at eta_c.
    r->z = B / kEtaCritical;
    r->z_a = 0.0;
    r->z_b = 1.0 / kEtaCritical;
    r->pseudo = true;
    return true;
  }
  if (ph != Phase::liquid) return true;
  const double gap = std::fabs(er - kEtaCritical);
  const Weight wt = pseudo_weight(gap, theta);
  if (!(wt.w > 0.0)) return true;
  const double w = wt.w;
  const double e = er + w * (kEtaCritical - er);
  const double der_a = -B * r->z_a / (zr * zr);
  const double der_b = 1.0 / zr - B * r->z_b / (zr * zr);
  const double dth_a = 1.0 / B, dth_b = -theta / B;
  const double sgn = er > kEtaCritical ? 1.0 : -1.0;  // d gap / d er
  // d e = (1 - w) d er + (eta_c - er) (dw/dgap sgn d er + dw/dtheta d theta)
  const double f_er = (1.0 - w) + (kEtaCritical - er) * wt.dw_dgap * sgn;
  const double f_th = (kEtaCritical - er) * wt.dw_dtheta;
  const double de_a = f_er * der_a + f_th * dth_a;
  const double de_b = f_er * der_b + f_th * dth_b;
  r->z = B / e;
  r->z_a = -B * de_a / (e * e);
  r->z_b = 1.0 / e - B * de_b / (e * e);
  r->pseudo = true;
  return true;
}

namespace {

// ln phi of a pure component on root z of the cubic at A, B.
double pure_lnphi(double z, double A, double B) {
  return z - 1.0 - std::log(z - B) -
         A / (2.0 * M_SQRT2 * B) * std::log((z + (1.0 + M_SQRT2) * B) / (z + (1.0 - M_SQRT2) * B));
}

// B = b P / (R T) on the isotherm of A/B = theta at reduced density eta.
double isotherm_b(double eta, double theta) {
  return eta / (1.0 - eta) - theta * eta * eta / (1.0 + 2.0 * eta - eta * eta);
}

}  // namespace

namespace {

// The composition's z-averaged constants: the Wilson estimates' fluid.
struct Averages {
  double tc = 0, pc = 0, omega = 0;
};
Averages averages(const int64_t* comps, const double* z, int64_t n) {
  Averages a;
  for (int64_t i = 0; i < n; ++i) {
    const Component& k = *component(comps[i]);
    a.tc += z[i] * k.tc;
    a.pc += z[i] * k.pc;
    a.omega += z[i] * k.omega;
  }
  return a;
}

// The temperature and pressure where the cubic of composition z has its
// critical point (A/B = Omega_a/Omega_b): a pure component's Tc and Pc.
void pseudo_critical(const int64_t* comps, const double* z, int64_t n, double* tc, double* pc) {
  if (n == 1) {
    *tc = component(comps[0])->tc;
    *pc = component(comps[0])->pc;
    return;
  }
  const double R = kGasConstant;
  PRMixture m;
  double lo = std::log(1.0), hi = std::log(1e4);  // A/B falls with T
  for (int it = 0; it < 100 && hi - lo > 1e-15; ++it) {
    const double u = 0.5 * (lo + hi);
    pr_mixture(std::exp(u), 1.0, z, n, comps, false, &m);
    (m.a / (m.b * R * std::exp(u)) > kThetaCritical ? lo : hi) = u;
  }
  *tc = std::exp(0.5 * (lo + hi));
  pr_mixture(*tc, 1.0, z, n, comps, false, &m);
  *pc = isotherm_b(kEtaCritical, kThetaCritical) * R * *tc / m.b;
}

}  // namespace

bool pr_saturation_pressure(const int64_t* comps, const double* z, int64_t n, double t, double* p) {
  if (n < 1 || !(t > 0.0)) return false;
  if (n == 1 && !(t < component(comps[0])->tc)) return false;
  const double R = kGasConstant;
  PRMixture m;
  pr_mixture(t, 1.0, z, n, comps, false, &m);
  const double theta = m.a / (m.b * R * t);  // A / B, the same at every P
  double eta_v, eta_l;
  if (!pr_spinodals(theta, &eta_v, &eta_l, nullptr, nullptr)) return false;
  // Three roots lie between the spinodals' B: the liquid's (which may be
  // negative far below Tc) and the vapour's.
  const double b_hi = isotherm_b(eta_v, theta), b_lo_raw = isotherm_b(eta_l, theta);
  if (!(b_hi > 0.0)) return false;
  double lo = std::log(b_lo_raw > 0.0 ? b_lo_raw : b_hi * 1e-300), hi = std::log(b_hi);
  // f = ln phiL - ln phiV falls with ln P: d f / d ln P = ZL - ZV.
  auto f = [&](double lb, double* slope) {
    const double B = std::exp(lb), A = theta * B;
    double roots[3];
    const int nr = pr_roots(A, B, roots);
    if (nr < 2) {
      // At a spinodal's edge in rounding: the remaining root's side says
      // which way the saturation lies.
      *slope = 0.0;
      return nr == 1 && B / roots[0] > kEtaCritical ? -1.0 : 1.0;
    }
    const double zl = roots[0], zv = roots[nr - 1];
    *slope = zl - zv;
    return pure_lnphi(zl, A, B) - pure_lnphi(zv, A, B);
  };
  // From the Wilson estimate, Newton steps kept inside the bracket.
  const Averages k = averages(comps, z, n);
  const double bw = k.pc * std::exp(5.37 * (1.0 + k.omega) * (1.0 - k.tc / t)) * m.b / (R * t);
  double u = std::clamp(std::log(bw), lo, hi);
  if (!(u > lo && u < hi)) u = 0.5 * (lo + hi);
  for (int it = 0; it < 200; ++it) {
    double slope;
    const double fu = f(u, &slope);
    if (fu == 0.0) break;
    if (fu > 0.0) lo = u; else hi = u;
    double next = slope < 0.0 ? u - fu / slope : 0.5 * (lo + hi);
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    const double step = std::fabs(next - u);
    u = next;
    if (step < 1e-15 * std::max(1.0, std::fabs(u)) || hi - lo < 1e-15 * std::max(1.0, std::fabs(u))) break;
  }
  *p = std::exp(u) * R * t / m.b;
  return std::isfinite(*p) && *p > 0.0;
}

bool pr_saturation_temperature(const int64_t* comps, const double* z, int64_t n, double p, double* t) {
  if (n < 1 || !(p > 0.0)) return false;
  double tc, pc;
  pseudo_critical(comps, z, n, &tc, &pc);
  if (!(p < pc)) return false;
  // g(u) = ln Psat(T) - ln P in u = 1/T, nearly linear (Clausius-
  // Clapeyron): regula falsi (Illinois) on a bracket [1/Tc, u_cold].
  auto g = [&](double u) {
    double ps;
    if (!pr_saturation_pressure(comps, z, n, 1.0 / u, &ps)) return std::log(pc / p);
    return std::log(ps / p);
  };
  double a = 1.0 / tc, fa = std::log(pc / p);
  // Wilson's estimate of the saturation temperature, then colder until
  // the vapour pressure lies beneath P.
  const Averages k = averages(comps, z, n);
  const double lr = std::log(p / k.pc) / (5.37 * (1.0 + k.omega));
  double b = std::max((1.0 - lr) / k.tc, a * (1.0 + 1e-9)), fb = g(b);
  for (int it = 0; it < 60 && fb > 0.0; ++it) {
    a = b;
    fa = fb;
    b *= 1.1;
    fb = g(b);
  }
  if (!(fb <= 0.0)) return false;
  double u = b;
  if (fb != 0.0) illinois(g, a, fa, b, fb, 1e-15 * b, &u);
  *t = 1.0 / u;
  return std::isfinite(*t) && *t > 0.0;
}

}  // namespace refhost::thermo::detail
