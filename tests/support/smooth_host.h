// A smooth property model for the scripted host: K-values and enthalpies
// that depend on temperature, pressure and composition in closed form, with
// exact temperature derivatives, so Jacobians can be checked against
// differences of residuals without the real thermodynamics.
//
//   K_c = a_c exp(b_c (1 - 300/T)) (1e5/P) exp(0.3 x_c - 0.2 y_c)
//   vapour h = sum y_c (cv_c (T - 298) + d_c) + 0.05 P sum y_c^2 + 500 y_1 y_2
//   liquid h = sum x_c cl_c (T - 298) + 0.01 P + 300 x_1 x_2
// for host component c (1-based); the pure-component enthalpy is the mixture
// value at the unit composition.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "refhost/scripted.h"
#include "support/two_phase_block.h"

namespace qevtest {

struct SmoothModel {
  static double a(int64_t c) { return 0.3 + 0.45 * static_cast<double>((c * 7) % 9); }
  static double b(int64_t c) { return 3.0 + static_cast<double>(c % 5); }
  static double cv(int64_t c) { return 3.0e4 + 1.0e3 * static_cast<double>(c); }
  static double cl(int64_t c) { return 6.0e4 + 2.0e3 * static_cast<double>(c); }
  static double d(int64_t c) { return 3.0e7 + 1.0e6 * static_cast<double>(c); }

  // Component numbers are the list positions 1..NC here.
  static double k(int64_t c, double t, double p, double x, double y) {
    return a(c) * std::exp(b(c) * (1.0 - 300.0 / t)) * (1e5 / p) * std::exp(0.3 * x - 0.2 * y);
  }
  static double vapour_h(double t, double p, const std::vector<double>& y) {
    double h = 0.0, sq = 0.0;
    for (size_t i = 0; i < y.size(); ++i) {
      const int64_t c = static_cast<int64_t>(i) + 1;
      h += y[i] * (cv(c) * (t - 298.0) + d(c));
      sq += y[i] * y[i];
    }
    h += 0.05 * p * sq;
    if (y.size() >= 2) h += 500.0 * y[0] * y[1];
    return h;
  }
  static double vapour_dhdt(const std::vector<double>& y) {
    double s = 0.0;
    for (size_t i = 0; i < y.size(); ++i) s += y[i] * cv(static_cast<int64_t>(i) + 1);
    return s;
  }
  static double liquid_h(double t, double p, const std::vector<double>& x) {
    double h = 0.01 * p;
    for (size_t i = 0; i < x.size(); ++i) h += x[i] * cl(static_cast<int64_t>(i) + 1) * (t - 298.0);
    if (x.size() >= 2) h += 300.0 * x[0] * x[1];
    return h;
  }
  static double liquid_dhdt(const std::vector<double>& x) {
    double s = 0.0;
    for (size_t i = 0; i < x.size(); ++i) s += x[i] * cl(static_cast<int64_t>(i) + 1);
    return s;
  }

  static refhost::Reply answer(const refhost::ServiceCall& call) {
    refhost::Reply r;
    const double t = call.t, p = call.p;
    if (call.service == "HOST_KVALUES") {
      for (int64_t i = 0; i < call.nc; ++i) {
        const int64_t c = i + 1;
        const double kv = k(c, t, p, call.x[i], call.y[i]);
        r.values.push_back(kv);
        r.derivatives.push_back(kv * b(c) * 300.0 / (t * t));
      }
    } else if (call.service == "HOST_VAP_ENTHALPY") {
      r.value = vapour_h(t, p, call.x);
      r.derivative = vapour_dhdt(call.x);
    } else if (call.service == "HOST_LIQ_ENTHALPY") {
      r.value = liquid_h(t, p, call.x);
      r.derivative = liquid_dhdt(call.x);
    } else if (call.service == "HOST_VAP_THERMO" || call.service == "HOST_LIQ_THERMO") {
      const int64_t c = call.component;
      const double h = call.service == "HOST_VAP_THERMO"
                           ? cv(c) * (t - 298.0) + d(c) + 0.05 * p
                           : cl(c) * (t - 298.0) + 0.01 * p;
      r.values.assign(10, 0.0);
      r.values[1] = h;
    }
    return r;
  }

  static void install(refhost::ScriptedBackend& host) { host.reply = &SmoothModel::answer; }
};

// ---- a two-phase flash block on the smooth model ----------------------------

enum class Side { two_phase, all_liquid, all_vapour };

// A state near each side for the smooth model, not a solution.
inline TwoPhaseBlock smooth_state(int64_t nc, Side side) {
  TwoPhaseBlock b(nc);
  b.pert = 1e-3;
  b.dim();
  b.T() = 320, b.P() = 1.5e5, b.HF() = -2e6, b.Q() = 1e5;
  const double vf = side == Side::two_phase ? 0.4 : (side == Side::all_liquid ? 0.0 : 1.0);
  b.VF() = vf;
  double v = 0, l = 0, phi = 0;
  for (int64_t i = 1; i <= nc; ++i) {
    b.F(i) = 0.5 + 0.25 * static_cast<double>(i);
    b.K(i) = SmoothModel::k(i, 320, 1.5e5, 0.1, 0.1);
    b.R(i) = 1.0 / (1.0 + vf * (b.K(i) - 1.0));
    b.Vi(i) = vf * b.K(i) * b.R(i) * b.F(i) * 1.01;
    b.Li(i) = (1.0 - vf) * b.R(i) * b.F(i) * 0.99;
    v += b.Vi(i), l += b.Li(i);
    phi += b.F(i) * (b.K(i) - 1.0) * b.R(i);
  }
  b.V() = v * 1.02, b.L() = l * 0.98;
  b.PHI() = side == Side::two_phase ? 0.02 : (side == Side::all_liquid ? -0.7 : 0.6);
  b.U() = side == Side::all_vapour ? 0.6 : 0.0;
  b.W() = side == Side::all_liquid ? 0.7 : 0.0;
  b.HV() = 3e7 * v, b.HL() = 1e6 * l;
  return b;
}

}  // namespace qevtest
