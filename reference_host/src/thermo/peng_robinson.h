// The Peng-Robinson equation of state (1976) of the reference host.
#pragma once

#include <cstdint>

#include "thermo_internal.h"

namespace refhost::thermo::detail {

inline constexpr double kOmegaA = 0.45723552892138219;
inline constexpr double kOmegaB = 0.077796073903888456;
// Reduced density b/v at the critical point of the equation and the ratio
// A/B = a/(bRT) there (= Omega_a / Omega_b).
inline constexpr double kEtaCritical = 0.25307658654159937;
inline constexpr double kThetaCritical = kOmegaA / kOmegaB;

// Mixture parameters at T for the composition vector c (used as given).
// s_i = sqrt(a_i(T)), a_ij = (1 - kij) s_i s_j, psi_i = sum_j c_j a_ij.
struct PRMixture {
  int64_t n = 0;
  double t = 0, p = 0;
  bool any_kij = false;
  double s[kMaxComponents], ds[kMaxComponents], d2s[kMaxComponents];
  double b_i[kMaxComponents];
  double psi[kMaxComponents], dpsi[kMaxComponents];
  double a = 0, da = 0, d2a = 0, b = 0;
  double A = 0, B = 0;
  // 1 - kij of components i and j (positions in the list): a dense matrix
  // of the mixture, held until pr_mixture is next called for another
  // component list.
  double one_minus_k(int64_t i, int64_t j) const { return any_kij ? omk[i][j] : 1.0; }
  const double (*omk)[kMaxComponents] = nullptr;
  const int64_t* comps = nullptr;
};

// Fills m; with_d2a also computes the second temperature derivative of a.
// The component list's constants and its kij (as a dense matrix, looked up
// once) are kept from one call to the next while the list and the table's
// definitions stay the same, its a_i(T) terms while T does too: a flash
// evaluates one mixture hundreds of times.
void pr_mixture(double t, double p, const double* c, int64_t n, const int64_t* comps,
                bool with_d2a, PRMixture* m);

// Real roots above B of the cubic in Z, ascending; returns their number.
int pr_roots(double A, double B, double* roots);

// The root for the phase asked: liquid the smallest, vapour the largest.
// false when no root lies above B (then *z is a finite stand-in).
bool pr_root(Phase ph, double A, double B, double* z);

// The compressibility a phase is evaluated on, with its partial derivatives
// by A and B, and whether it is a pseudo-root.
struct PRRoot {
  double z = 1, z_a = 0, z_b = 0;
  bool pseudo = false;
};

// Where the cubic has one root above B and A/B exceeds its critical value
// (the pressure of the equation has a loop in the reduced density
// eta = b/v = B/Z, with spinodals eta_v < eta_c < eta_l), that root belongs
// to the branch it lies on: vapour for eta < eta_c, liquid above. The phase
// of the other kind is then evaluated on a pseudo-root that holds the reduced
// density at that kind's spinodal, Z = B / eta_s(A/B): the value its real root
// takes where it vanishes, smooth in A and B beyond. Elsewhere (two or three
// roots, no loop, or real_only) the real root of pr_root. False as pr_root.
// stable: the real root of lower Gibbs energy whatever the kind asked.
bool pr_phase_root(Phase ph, double A, double B, bool real_only, PRRoot* r, bool stable = false);

// The spinodal reduced densities b/v (dP/dv = 0) at A/B = theta: false when
// theta does not exceed the critical ratio Omega_a / Omega_b (no loop).
// d_v, d_l (may be null) get their derivatives by theta.
bool pr_spinodals(double theta, double* eta_v, double* eta_l, double* d_v, double* d_l);

// Where the cubic of composition z (a pure component, or a mixture taken
// as one fluid) has two roots of equal Gibbs energy: the pressure at T
// where ln phi of the liquid root (the smallest) equals that of the vapour
// root (the largest), and the temperature at P. False at or above the
// cubic's critical temperature (pressure), which for a pure component are
// its Tc and Pc exactly. A pure component's saturation; for a mixture a
// state inside its two-phase region (two phases of the feed's own
// composition already lower no Gibbs energy, a split of others does).
bool pr_saturation_pressure(const int64_t* comps, const double* z, int64_t n, double t, double* p);
bool pr_saturation_temperature(const int64_t* comps, const double* z, int64_t n, double p, double* t);

}  // namespace refhost::thermo::detail
