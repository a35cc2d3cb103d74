// A Peng-Robinson calculation for the command's tests, written apart from
// the code they check: the equation of state's enthalpy and entropy
// departures and fugacity coefficients, the ideal-gas heat capacity from
// data/components.csv (Cp/R = a0 + a1 T + ... + a4 T^4 inside
// [cp_tmin, cp_tmax], held at the nearer end outside), h = 0 for the ideal
// gas at 298.15 K, s = 0 for it at 298.15 K and 101325 Pa, the ideal mixing
// term -R sum x ln x; a pure fluid's saturation temperature and a T-P flash
// by successive substitution on these.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace qevtest::pr {

constexpr double kR = 8314.462618;  // J/(kmol K)
constexpr double kTref = 298.15, kPref = 101325.0;

struct Component {
  double tc = 0, pc = 0, omega = 0;
  double a[5] = {0, 0, 0, 0, 0};
  double tmin = 50, tmax = 1000;
};

inline Component component(const std::string& id) {
  std::ifstream in(QEV_SOURCE_DIR "/data/components.csv");
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> head;
  std::stringstream hs(line);
  for (std::string f; std::getline(hs, f, ',');) head.push_back(f);
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::stringstream ls(line);
    for (std::string f; std::getline(ls, f, ',');) cells.push_back(f);
    if (cells.empty() || cells[0] != id) continue;
    std::map<std::string, double> v;
    for (size_t k = 3; k < cells.size() && k < head.size(); ++k)
      if (head[k] != "formula") v[head[k]] = std::stod(cells[k]);
    Component c;
    c.tc = v["tc"];
    c.pc = v["pc"];
    c.omega = v["omega"];
    for (int k = 0; k < 5; ++k) c.a[k] = v["cp_a" + std::to_string(k)];
    c.tmin = v["cp_tmin"];
    c.tmax = v["cp_tmax"];
    return c;
  }
  ADD_FAILURE() << id << " not in components.csv";
  return {};
}

// Ideal-gas h and s of one component (J/kmol, J/(kmol K) at 101325 Pa),
// piecewise: constant Cp below tmin and above tmax, the polynomial between.
inline double cp_over_r(const Component& c, double t) {
  t = std::clamp(t, c.tmin, c.tmax);
  return c.a[0] + t * (c.a[1] + t * (c.a[2] + t * (c.a[3] + t * c.a[4])));
}
inline double poly_h(const Component& c, double t) {
  double s = 0;
  for (int k = 4; k >= 0; --k) s = s * t + c.a[k] / (k + 1);
  return s * t;
}
inline double poly_s(const Component& c, double t) {
  double s = 0;
  for (int k = 4; k >= 1; --k) s = s * t + c.a[k] / k;
  return c.a[0] * std::log(t) + s * t;
}
// The integral from lo to hi of Cp (weight 1) or Cp/T (entropy), over R.
inline double cp_integral(const Component& c, double lo, double hi, bool entropy) {
  const double sign = hi >= lo ? 1.0 : -1.0;
  if (hi < lo) std::swap(lo, hi);
  double total = 0;
  auto constant = [&](double a, double b, double cp) { total += entropy ? cp * std::log(b / a) : cp * (b - a); };
  if (lo < c.tmin) constant(lo, std::min(hi, c.tmin), cp_over_r(c, c.tmin));
  const double a = std::max(lo, c.tmin), b = std::min(hi, c.tmax);
  if (b > a) total += entropy ? poly_s(c, b) - poly_s(c, a) : poly_h(c, b) - poly_h(c, a);
  if (hi > c.tmax) constant(std::max(lo, c.tmax), hi, cp_over_r(c, c.tmax));
  return sign * total;
}

// A mixture on Peng-Robinson (every kij 0): its largest real root (vapour)
// or its smallest (liquid).
struct State {
  double z = 0, h = 0, s = 0, v = 0;
  std::vector<double> lnphi;  // each component's fugacity coefficient, ln
};
inline State peng_robinson(const std::vector<Component>& cs, const std::vector<double>& x, double t, double p, bool vapour) {
  const double oa = 0.45723552892138219, ob = 0.077796073903888456;
  const size_t n = cs.size();
  std::vector<double> ai(n), dai(n);
  double b = 0;
  for (size_t i = 0; i < n; ++i) {
    const Component& c = cs[i];
    const double kappa = 0.37464 + 1.54226 * c.omega - 0.26992 * c.omega * c.omega;
    const double ac = oa * kR * kR * c.tc * c.tc / c.pc;
    const double alpha_root = 1 + kappa * (1 - std::sqrt(t / c.tc));
    ai[i] = ac * alpha_root * alpha_root;
    dai[i] = -ac * kappa * alpha_root / std::sqrt(t * c.tc);
    b += x[i] * ob * kR * c.tc / c.pc;
  }
  double a = 0, da = 0;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      const double r = std::sqrt(ai[i] * ai[j]);
      a += x[i] * x[j] * r;
      da += x[i] * x[j] * 0.5 * r * (dai[i] / ai[i] + dai[j] / ai[j]);
    }
  const double A = a * p / (kR * kR * t * t), B = b * p / (kR * t);
  auto f = [&](double z) { return ((z - (1 - B)) * z + (A - 3 * B * B - 2 * B)) * z - (A * B - B * B - B * B * B); };
  double z = 0;
  if (vapour) {  // Newton from the right converges down to the largest root
    z = std::max(1.5, 2 * B + 1);
    for (int k = 0; k < 200; ++k) {
      const double d = (3 * z - 2 * (1 - B)) * z + (A - 3 * B * B - 2 * B);
      const double step = f(z) / d;
      z -= step;
      if (std::fabs(step) < 1e-15 * z) break;
    }
  } else {  // the first sign change above B, then bisection
    double lo = B * (1 + 1e-12), hi = lo;
    while (f(hi) < 0 && hi < 10) hi += 1e-4;
    for (int k = 0; k < 200; ++k) {
      const double m = 0.5 * (lo + hi);
      (f(m) < 0 ? lo : hi) = m;
    }
    z = 0.5 * (lo + hi);
  }
  const double r2 = std::sqrt(2.0);
  const double log_term = std::log((z + (1 + r2) * B) / (z + (1 - r2) * B));
  State st;
  for (size_t i = 0; i < n; ++i) {
    const double bi = ob * kR * cs[i].tc / cs[i].pc;
    double sum = 0;
    for (size_t j = 0; j < n; ++j) sum += x[j] * std::sqrt(ai[i] * ai[j]);
    st.lnphi.push_back(bi / b * (z - 1) - std::log(z - B) - A / (2 * r2 * B) * (2 * sum / a - bi / b) * log_term);
  }
  st.z = z;
  st.v = z * kR * t / p;
  st.h = kR * t * (z - 1) + (t * da - a) / (2 * r2 * b) * log_term;
  st.s = kR * std::log(z - B) + da / (2 * r2 * b) * log_term - kR * std::log(p / kPref);
  for (size_t i = 0; i < n; ++i) {
    st.h += x[i] * kR * cp_integral(cs[i], kTref, t, false);
    st.s += x[i] * kR * cp_integral(cs[i], kTref, t, true);
    if (x[i] > 0) st.s -= kR * x[i] * std::log(x[i]);
  }
  return st;
}

// The root of a rising function of T between lo and hi.
inline double solve_t(const std::function<double(double)>& g, double lo, double hi) {
  for (int k = 0; k < 200; ++k) {
    const double m = 0.5 * (lo + hi);
    (g(m) < 0 ? lo : hi) = m;
  }
  return 0.5 * (lo + hi);
}


// A pure fluid's saturation temperature at p, between lo and hi (both
// roots real there): where the liquid root's fugacity equals the vapour's.
inline double saturation_t(const Component& c, double p, double lo, double hi) {
  const std::vector<Component> cs = {c};
  return solve_t([&](double t) {
    return peng_robinson(cs, {1.0}, t, p, false).lnphi[0] - peng_robinson(cs, {1.0}, t, p, true).lnphi[0];
  }, lo, hi);
}

// A T-P flash of feed z: successive substitution from Wilson's K-values,
// the Rachford-Rice equation by bisection at each step.
struct Split {
  double vf = 0, h = 0;  // vapour fraction, molar enthalpy of the mixture
  std::vector<double> x, y;
};
inline Split flash_tp(const std::vector<Component>& cs, const std::vector<double>& z, double t, double p) {
  const size_t n = cs.size();
  std::vector<double> k(n);
  for (size_t i = 0; i < n; ++i) k[i] = cs[i].pc / p * std::exp(5.373 * (1 + cs[i].omega) * (1 - cs[i].tc / t));
  Split sp;
  for (int it = 0; it < 5000; ++it) {
    auto rr = [&](double v) {
      double g = 0;
      for (size_t i = 0; i < n; ++i) g += z[i] * (k[i] - 1) / (1 + v * (k[i] - 1));
      return g;
    };
    double lo = 0, hi = 1;
    if (rr(0) <= 0) lo = hi = 0;
    else if (rr(1) >= 0) lo = hi = 1;
    for (int b = 0; b < 200 && hi > lo; ++b) {
      const double m = 0.5 * (lo + hi);
      (rr(m) > 0 ? lo : hi) = m;
    }
    sp.vf = 0.5 * (lo + hi);
    sp.x.assign(n, 0);
    sp.y.assign(n, 0);
    double sx = 0, sy = 0;
    for (size_t i = 0; i < n; ++i) {
      sp.x[i] = z[i] / (1 + sp.vf * (k[i] - 1));
      sp.y[i] = k[i] * sp.x[i];
      sx += sp.x[i];
      sy += sp.y[i];
    }
    for (size_t i = 0; i < n; ++i) sp.x[i] /= sx, sp.y[i] /= sy;
    const State l = peng_robinson(cs, sp.x, t, p, false), v = peng_robinson(cs, sp.y, t, p, true);
    double change = 0;
    for (size_t i = 0; i < n; ++i) {
      const double next = std::exp(l.lnphi[i] - v.lnphi[i]);
      change = std::max(change, std::fabs(next / k[i] - 1));
      k[i] = next;
    }
    sp.h = (1 - sp.vf) * l.h + sp.vf * v.h;
    if (change < 1e-13) return sp;
  }
  ADD_FAILURE() << "the test's flash at " << t << " K, " << p << " Pa did not converge";
  return sp;
}

}  // namespace qevtest::pr
