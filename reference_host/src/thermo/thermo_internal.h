// Internal pieces of the reference thermodynamics shared by its files.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "refhost/thermo.h"

namespace refhost::thermo {

// Ideal-gas heat capacity of a component defined without coefficients.
inline constexpr double kDefaultCpOverR = 4.0;

namespace detail {

// What evaluate() computes.
enum What : unsigned {
  kPhi = 1u << 0,    // fugacity coefficients (and ln)
  kPhiT = 1u << 1,   // their temperature derivatives
  kH = 1u << 2,      // molar enthalpy
  kHT = 1u << 3,     // and dh/dT (= cp)
  kS = 1u << 4,      // molar entropy (with the ideal mixing term)
  kV = 1u << 5,      // molar volume
  kVT = 1u << 6,     // and dv/dT
  // Peng-Robinson: the cubic's real roots only, never a pseudo-root (the
  // stability test and the feed's own phase, which must see the real fluid).
  kRealRoots = 1u << 7,
  // Peng-Robinson: the real root of lower Gibbs energy whatever the kind
  // asked, never a pseudo-root (equilibria and their verification).
  kStableRoot = 1u << 8,
};

struct Eval {
  double lnphi[kMaxComponents];
  double dlnphi_dt[kMaxComponents];
  double h = 0, dh_dt = 0, s = 0, v = 0, dv_dt = 0, z = 1;
  // Peng-Robinson on a pseudo-root (kS with kHT): the temperature derivative
  // of s as written, which is not cp/T off the equation's real roots.
  double ds_dt = 0;
  bool pseudo = false;
};

// One phase of composition x (used as given) at T, P with model m. Returns
// false when it cannot evaluate; the outputs are then the best finite values.
bool evaluate(Phase ph, Model m, double t, double p, const double* x, int64_t n,
              const int64_t* comps, unsigned what, Eval* out);

// Saturation-pressure model of the ideal and wilson models: ln Ps and its
// first two temperature derivatives.
struct Saturation {
  double ln_ps, d1, d2;
};
Saturation saturation(const Component& c, double t, Model m);

double cp_over_r(const Component& c, double t);
double h_ideal_gas(const Component& c, double t);   // J/kmol, 0 at 298.15 K
double s_ideal_gas_t(const Component& c, double t); // int_298.15^T Cp/T dT
void rackett(const Component& c, double t, double* v, double* dvdt);

// Whether any kij of the table is nonzero.
bool any_kij();
// A number that changes whenever a component is defined, a kij set or the
// definitions reset (what caches of per-mixture parameters are keyed on).
uint64_t definitions_version();

// evaluate() on a state made safe first: unusable T, P or x entries are
// replaced by harmless ones so that the outputs stay finite; false when the
// state was unusable, the selector unknown or the model could not evaluate.
// *n_used receives the number of components evaluated.
bool evaluate_service(Phase ph, int64_t selector, double t, double p, const double* x,
                      int64_t n, const int64_t* comps, unsigned what, Eval* out,
                      int64_t* n_used, double* t_used);

// The phase the services evaluate for the phase asked: under the liquids
// root rule a Peng-Robinson vapour is evaluated as a liquid (the block's
// vapour side is a second liquid); otherwise the phase asked.
inline Phase service_phase(Phase ph, Model m) {
  return m == Model::peng_robinson && root_rule() == RootRule::liquids ? Phase::liquid : ph;
}

// True when every number is usable (T, P positive finite, x finite, all
// component numbers known).
bool usable_state(double t, double p, const double* x, int64_t n, const int64_t* comps);

// ln phi of w on its stable real root (Peng-Robinson: the real root of lower
// Gibbs energy, never a pseudo-root; *on, may be null, gets its kind); other
// models: the phase asked.
bool stable_lnphi(Model m, Phase asked, double t, double p, const double* w, int64_t n,
                  const int64_t* comps, double* lnphi, Phase* on);

// Peng-Robinson: whether composition w (normalised) stands on the cubic's
// liquid root: the smallest real root where that is the one of lower Gibbs
// energy, or a single root denser than eta_c on an isotherm with a loop
// (A/B above Omega_a/Omega_b). A single root without a loop is one fluid,
// no liquid however dense.
bool on_liquid_root(double t, double p, const double* w, int64_t n, const int64_t* comps);

// Solves A d = b (n x n, row r of A at a + r * stride; A and b overwritten)
// by Gaussian elimination with partial pivoting; false when singular or
// the answer is not finite.
bool solve_dense(double* a, int64_t stride, double* b, int64_t n);

// Peng-Robinson evaluate_phase on the stable real root of c (never a
// pseudo-root): phi and its derivatives for the flash's Newton steps.
bool evaluate_phase_stable(double t, double p, const double* c, int64_t n, const int64_t* comps,
                           PhaseEvaluation* out);

// The smallest tangent-plane distance the trial searches find for the
// reference composition z (normalised) on stable real roots, and the trial
// composition where it lies (z when only trivial trials were found: 0).
// Trials: Wilson's K-values both ways and their cube roots (all), and each
// present component almost pure (all, near_pure).
// Equal fugacities of two phases x and y (normalised, of the normalised
// feed zs) on their stable real roots, as verify_equilibrium checks them:
// sets out's max_fugacity_residual, liquid_liquid, trivial and equilibrium.
void fugacity_check(Model m, double t, double p, const double* zs, const double* xs,
                    const double* ys, bool two_phase, int64_t nn, const int64_t* comps,
                    Verification* out);

enum class TrialSet { all, near_pure };
double tangent_plane_minimum(Model m, double t, double p, const double* z, int64_t n,
                             const int64_t* comps, double* w_min, TrialSet set = TrialSet::all);

// The Illinois variant of regula falsi on a bracket [a, b] whose ends have
// f of opposite signs (fa, fb), with a bisection every eighth step: the
// root to |b - a| < tol in at most 200 steps (false when not reached).
template <class F>
bool illinois(F&& f, double a, double fa, double b, double fb, double tol, double* root) {
  int side = 0;
  for (int it = 0; it < 200; ++it) {
    double m = (a * fb - b * fa) / (fb - fa);
    if (!(m > std::min(a, b) && m < std::max(a, b)) || it % 8 == 7) m = 0.5 * (a + b);
    const double fm = f(m);
    if (fm == 0.0 || std::fabs(b - a) < tol) {
      *root = m;
      return true;
    }
    if ((fm > 0.0) == (fa > 0.0)) {
      a = m;
      fa = fm;
      if (side == -1) fb *= 0.5;
      side = -1;
    } else {
      b = m;
      fb = fm;
      if (side == 1) fa *= 0.5;
      side = 1;
    }
    if (std::fabs(b - a) < tol) {
      *root = std::fabs(fa) < std::fabs(fb) ? a : b;
      return true;
    }
  }
  *root = 0.5 * (a + b);
  return false;
}

}  // namespace detail
}  // namespace refhost::thermo
