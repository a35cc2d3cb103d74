// Pure-component pieces of the models: ideal-gas heat capacity, enthalpy and
// entropy, the saturation-pressure correlations of the ideal and wilson
// models, and the Rackett liquid volume.
#include <algorithm>
#include <cmath>

#include "thermo_internal.h"

namespace refhost::thermo::detail {
namespace {

double poly(const double* a, double t) {
  return a[0] + t * (a[1] + t * (a[2] + t * (a[3] + t * a[4])));
}
// Antiderivatives of Cp/R and of Cp/(R T).
double poly_int(const double* a, double t) {
  return t * (a[0] + t * (a[1] / 2 + t * (a[2] / 3 + t * (a[3] / 4 + t * a[4] / 5))));
}
double poly_int_over_t(const double* a, double t) {
  return a[0] * std::log(t) + t * (a[1] + t * (a[2] / 2 + t * (a[3] / 3 + t * a[4] / 4)));
}

// int_0^T Cp/R dT with Cp held constant outside [tmin, tmax], up to a
// constant that cancels in differences.
double cumulative_h(const Component& c, double t) {
  const double lo = c.cp_tmin, hi = c.cp_tmax;
  if (t <= lo) return poly(c.cp, lo) * (t - lo);
  if (t <= hi) return poly_int(c.cp, t) - poly_int(c.cp, lo);
  return poly_int(c.cp, hi) - poly_int(c.cp, lo) + poly(c.cp, hi) * (t - hi);
}
// A range that starts at 0 K (the default of a component without
// coefficients, or a host's own range) has no finite antiderivative of
// Cp/(R T) at its lower end: there the constant is left out, which changes
// nothing in differences (every t seen is positive, so t > lo).
double cumulative_s(const Component& c, double t) {
  const double lo = c.cp_tmin, hi = c.cp_tmax;
  const double base = lo > 0.0 ? poly_int_over_t(c.cp, lo) : 0.0;
  if (t <= lo) return poly(c.cp, lo) * std::log(t / lo);
  if (t <= hi) return poly_int_over_t(c.cp, t) - base;
  return poly_int_over_t(c.cp, hi) - base + poly(c.cp, hi) * std::log(t / hi);
}

// Lee-Kesler: ln(Ps/Pc) = f0(Tr) + w f1(Tr), with derivatives by Tr.
void lee_kesler(double tr, double w, double* f, double* f1, double* f2) {
  const double tr2 = tr * tr, tr5 = tr2 * tr2 * tr, tr6 = tr5 * tr;
  *f = 5.92714 - 6.09648 / tr - 1.28862 * std::log(tr) + 0.169347 * tr6 +
       w * (15.2518 - 15.6875 / tr - 13.4721 * std::log(tr) + 0.43577 * tr6);
  *f1 = 6.09648 / (tr * tr) - 1.28862 / tr + 6 * 0.169347 * tr5 +
        w * (15.6875 / (tr * tr) - 13.4721 / tr + 6 * 0.43577 * tr5);
  *f2 = -2 * 6.09648 / (tr * tr * tr) + 1.28862 / (tr * tr) + 30 * 0.169347 * tr5 / tr +
        w * (-2 * 15.6875 / (tr * tr * tr) + 13.4721 / (tr * tr) + 30 * 0.43577 * tr5 / tr);
}

}  // namespace

double cp_over_r(const Component& c, double t) {
  return poly(c.cp, std::clamp(t, c.cp_tmin, c.cp_tmax));
}

double h_ideal_gas(const Component& c, double t) {
  return kGasConstant * (cumulative_h(c, t) - cumulative_h(c, kReferenceT));
}

double s_ideal_gas_t(const Component& c, double t) {
  return kGasConstant * (cumulative_s(c, t) - cumulative_s(c, kReferenceT));
}

Saturation saturation(const Component& c, double t, Model m) {
  const double tr = t / c.tc;
  double f, f1, f2;
  if (m == Model::wilson) {
    // ln(Ps/Pc) = 5.37 (1 + w)(1 - 1/Tr)
    const double k = 5.37 * (1.0 + c.omega);
    f = k * (1.0 - 1.0 / tr);
    f1 = k / (tr * tr);
    f2 = -2.0 * k / (tr * tr * tr);
  } else if (tr <= 1.0) {
    lee_kesler(tr, c.omega, &f, &f1, &f2);
  } else {
    // Above Tc: ln Ps continued linearly in 1/Tr with the slope at Tc, so
    // the heat of vaporisation stays at its value at Tc.
    double fc, fc1, fc2;
    lee_kesler(1.0, c.omega, &fc, &fc1, &fc2);
    f = fc + fc1 * (1.0 - 1.0 / tr);
    f1 = fc1 / (tr * tr);
    f2 = -2.0 * fc1 / (tr * tr * tr);
  }
  return {std::log(c.pc) + f, f1 / c.tc, f2 / (c.tc * c.tc)};
}

void rackett(const Component& c, double t, double* v, double* dvdt) {
  const double zra = 0.29056 - 0.08775 * c.omega;
  const double tau = 1.0 - t / c.tc;
  const double vc = kGasConstant * c.tc / c.pc;
  if (tau <= 0.0) {  // at and above Tc the volume stays at its value at Tc
    *v = vc * zra;
    *dvdt = 0.0;
    return;
  }
  const double e = std::pow(tau, 2.0 / 7.0);
  *v = vc * std::pow(zra, 1.0 + e);
  *dvdt = *v * std::log(zra) * (2.0 / 7.0) * (e / tau) * (-1.0 / c.tc);
}

bool usable_state(double t, double p, const double* x, int64_t n, const int64_t* comps) {
  if (!(std::isfinite(t) && t > 0.0 && std::isfinite(p) && p > 0.0)) return false;
  if (n < 1 || n > kMaxComponents) return false;
  for (int64_t i = 0; i < n; ++i) {
    if (!std::isfinite(x[i])) return false;
    if (component(comps[i]) == nullptr) return false;
  }
  return true;
}

}  // namespace refhost::thermo::detail
