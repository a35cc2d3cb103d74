// The Peng-Robinson equation of state (1976) of the reference host.
#pragma once

#include <cstdint>

#include "thermo_internal.h"

namespace refhost::thermo::detail {

inline constexpr double kOmegaA = 0.45723552892138219;
inline constexpr double kOmegaB = 0.077796073903888456;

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
  double one_minus_k(int64_t i, int64_t j) const;
  const int64_t* comps = nullptr;
};

// Fills m; with_d2a also computes the second temperature derivative of a.
void pr_mixture(double t, double p, const double* c, int64_t n, const int64_t* comps,
                bool with_d2a, PRMixture* m);

// Real roots above B of the cubic in Z, ascending; returns their number.
int pr_roots(double A, double B, double* roots);

// The root for the phase asked: liquid the smallest, vapour the largest.
// false when no root lies above B (then *z is a finite stand-in).
bool pr_root(Phase ph, double A, double B, double* z);

}  // namespace refhost::thermo::detail
