// Scale factors, scaling transforms and bounds of the general flash. Every
// factor comes from one place: the variable factors from the type code of
// each local (general_flash/layout.h), the equation factors from the row
// sequence below, the Jacobian factors from the column and row kinds of each
// entry, all evaluated against HOST_SCALE_SETTINGS.
#pragma once

#include <cstdint>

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
constexpr int64_t library_nonzeros(int64_t n) noexcept { return 2 * n * n + 20 * n + 40; }

// Calls visit(row scale) for the 7n + 20 rows of the block in row order.
template <typename Visit>
void for_each_row_scale(int64_t n, Visit&& visit) {
  using S = Scale;
  auto repeat = [&](int64_t count, S s) {
    for (int64_t i = 0; i < count; ++i) visit(s);
  };
  visit(S::one);         // volume rate
  visit(S::s1);          // molar rate
  repeat(3 * n, S::s1);  // composition, vapour and liquid component flows
  repeat(3, S::s1s3);    // enthalpy balance, vapour and liquid enthalpy flow
  visit(S::s3);          // product enthalpy (row H)
  visit(S::one);         // product molar volume (row V)
  for (int phase = 0; phase < 2; ++phase) {
    visit(S::s1);       // flow balance
    visit(S::s2);       // temperature
    visit(S::s5);       // pressure
    visit(S::s3);       // molar enthalpy
    visit(S::one);      // molar volume
    repeat(n, S::one);  // balances (vapour section) or equilibria (liquid)
    visit(S::one);      // the phase's sum
    repeat(n, S::one);  // the phase's group values
  }
  visit(S::one);  // closing row
}

// Factors of the library's Jacobian entries. A quotient such as S2/S3
// multiplies by the numerator and divides by the denominator.
enum class LibraryFactor { one, by_s1, by_s3, s2_by_s3, s5_by_s3, s2, s5 };

// Calls visit(factor) for the 2n² + 20n + 40 library entries of the
// Jacobian (rows H and V, the product properties, and the flash rows of the
// property-model library), in the order the platform's library appends its
// pattern. The sequence is fixed; each factor is the standard scale of the
// entry's column kind over its row's equation scale. The reference
// property-model library appends its pattern in this order
// (docs/property-model-library.md).
template <typename Visit>
void for_each_library_factor(int64_t n, Visit&& visit) {
  using F = LibraryFactor;
  auto repeat = [&](int64_t count, F f) {
    for (int64_t i = 0; i < count; ++i) visit(f);
  };
  auto phase = [&] {
    // Molar enthalpy row: temperature, pressure, n fractions, enthalpy.
    visit(F::s2_by_s3), visit(F::s5_by_s3), repeat(n, F::by_s3), visit(F::one);
    // Molar volume row, then the 4n + n + 2 entries after it.
    visit(F::s2), visit(F::s5), repeat(6 * n + 3, F::one);
    // n group rows: temperature, pressure, n fractions, the group value.
    for (int64_t i = 0; i < n; ++i) visit(F::s2), visit(F::s5), repeat(n + 1, F::one);
  };
  // Segment 1 (16 entries): rows H and V and the first three rows.
  visit(F::one), visit(F::by_s3), repeat(7, F::one), visit(F::by_s1), repeat(6, F::one);
  phase();            // segments 2 to 4
  repeat(7, F::one);  // segment 5
  phase();            // segments 6 to 8
  visit(F::one);      // segment 9: the closing row
}

void xscl(const int64_t* n, const Indices& idx, int64_t* lv, double* scales) noexcept;
void rscl(const int64_t* n, int64_t* eq, double* scales) noexcept;
void sclx(const int64_t* n, const Indices& idx, int64_t* lv, double* values) noexcept;
void unsx(const int64_t* n, const Indices& idx, int64_t* lv, double* values) noexcept;
void sclr(const int64_t* n, int64_t* eq, double* residuals) noexcept;
void unsr(const int64_t* n, int64_t* eq, double* residuals) noexcept;
void sclj(const int64_t* n, int64_t* eq, int64_t* nz, double* jacobian) noexcept;

void xbnd(const int64_t* n, const Indices& idx, const double* values, int64_t* lv, double* upper,
          double* lower, double* step) noexcept;
void setbnd(const int64_t* k, const double* values, double* upper, double* lower, double* step,
            const double* b, const double* d) noexcept;

}  // namespace qev::gfl
