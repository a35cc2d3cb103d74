// Scale factors, scaling transforms and bounds of the general flash. Every
// factor comes from one place: the variable factors from the type code of
// each local (general_flash/layout.h), the equation factors from the row
// sequence below, the Jacobian factors from the column and row kinds of each
// entry, all evaluated against HOST_SCALE_SETTINGS.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "general_flash/layout.h"

namespace qev::gfl {

// The host's default scales S1, S2, S3, S5 as they stand now.
struct Scales {
  double s1, s2, s3, s5;
  double of(Scale k) const noexcept;
};
Scales current_scales() noexcept;

// Equation count the scaling routines assume: 3n + 7 own rows and a library
// flash of 4n + 13 rows.
constexpr int64_t scaled_rows(int64_t n) noexcept { return 7 * n + 20; }
// Library non-zeros (rows H, V and the library's flash rows).
constexpr int64_t library_nonzeros(int64_t n) noexcept {
  return 2 * n * n + 20 * n + 40;
}

// Calls visit(row scale) for the 7n + 20 rows of the block in row order.
template <typename Visit>
void for_each_row_scale(int64_t n, Visit&& visit) {
  using S = Scale;
  auto repeat = [&](int64_t count, S s) {
    for (int64_t i = 0; i < count; ++i) visit(s);
  };
  visit(S::one);           // volume rate
  visit(S::s1);            // molar rate
  repeat(3 * n, S::s1);    // composition, vapour and liquid component flows
  repeat(3, S::s1s3);      // enthalpy balance, vapour and liquid enthalpy flow
  visit(S::s3);            // product enthalpy (row H)
  visit(S::one);           // product molar volume (row V)
  for (int phase = 0; phase < 2; ++phase) {
    visit(S::s1);          // flow balance
    visit(S::s2);          // temperature
    visit(S::s5);          // pressure
    visit(S::s3);          // molar enthalpy
    visit(S::one);         // molar volume
    repeat(n, S::one);     // balances (vapour section) or equilibria (liquid)
    visit(S::one);         // the phase's sum
    repeat(n, S::one);     // the phase's group values
  }
  visit(S::one);           // closing row
}

// Calls visit(column scale, row scale) for the 2n² + 20n + 40 library
// entries of the Jacobian, in the order the property-model library appends
// its pattern (rows H and V, then its vapour section, its liquid section and
// the closing row; docs/property-model-library.md).
template <typename Visit>
void for_each_library_entry(int64_t n, Visit&& visit) {
  using S = Scale;
  auto row = [&](S r, std::initializer_list<S> cols) {
    for (S c : cols) visit(c, r);
  };
  auto row_with_fractions = [&](S r, S last) {  // t, p, n fractions, last
    visit(S::s2, r);
    visit(S::s5, r);
    for (int64_t i = 0; i < n; ++i) visit(S::one, r);
    visit(last, r);
  };
  row(S::s3, {S::s3, S::one, S::s3, S::s3});    // H: hP, VF, hV, hL
  row(S::one, {S::one, S::one, S::one, S::one});  // V: vP, VF, vV, vL
  for (int phase = 0; phase < 2; ++phase) {
    if (phase == 0) {
      row(S::s1, {S::s1, S::one, S::s1});  // V - beta F: V, VF, F
    } else {
      row(S::s1, {S::s1, S::s1, S::s1});   // F - V - L: F, V, L
    }
    row(S::s2, {S::s2, S::s2});            // temperature: phase t, T
    row(S::s5, {S::s5, S::s5});            // pressure: phase p, P
    row_with_fractions(S::s3, S::s3);      // molar enthalpy
    row_with_fractions(S::one, S::one);    // molar volume
    // balances z, VF, y, x (vapour) or equilibria y, gV, x, gL (liquid)
    for (int64_t i = 0; i < n; ++i) row(S::one, {S::one, S::one, S::one, S::one});
    // sum: s, n fractions, VF
    for (int64_t i = 0; i < n + 2; ++i) visit(S::one, S::one);
    for (int64_t i = 0; i < n; ++i) row_with_fractions(S::one, S::one);  // groups
  }
  row(S::one, {S::one, S::one});  // closing: sV, sL
}

void xscl(const int64_t* n, const Indices& idx, int64_t* lv, double* scales) noexcept;
void rscl(const int64_t* n, int64_t* eq, double* scales) noexcept;
void sclx(const int64_t* n, const Indices& idx, int64_t* lv, double* values) noexcept;
void unsx(const int64_t* n, const Indices& idx, int64_t* lv, double* values) noexcept;
void sclr(const int64_t* n, int64_t* eq, double* residuals) noexcept;
void unsr(const int64_t* n, int64_t* eq, double* residuals) noexcept;
void sclj(const int64_t* n, int64_t* eq, int64_t* nz, double* jacobian) noexcept;

void xbnd(const int64_t* n, const Indices& idx, const double* values, int64_t* lv,
          double* upper, double* lower, double* step) noexcept;
void setbnd(const int64_t* k, const double* values, double* upper, double* lower,
            double* step, const double* b, const double* d) noexcept;

}  // namespace qev::gfl
