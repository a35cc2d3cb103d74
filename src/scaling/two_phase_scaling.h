// Scale factors, scaling transforms and bounds of the two-phase flash block.
// The factors are defined once, by variable kind and by row kind, from the
// host's default scales; XSCL/RSCL write them and the transforms recompute
// them from the same settings, so the two can never disagree.
#pragma once

#include <cstdint>

#include "two_phase_flash/layout.h"

namespace qev::two_phase {

// Reals 1, 2, 3, 5 and 6 of HOST_SCALE_SETTINGS.
struct ScaleSettings {
  double s1, s2, s3, s5, s6;
  static ScaleSettings from_host() noexcept;
};

// A scale factor. The reciprocal denominators and their rows carry 1/S6; it
// is kept as S6 with reciprocal set, so the transforms multiply by S6 where
// others divide by the factor.
struct Factor {
  double value;
  bool reciprocal;
  double scale() const noexcept { return reciprocal ? 1.0 / value : value; }
  double to_scaled(double v) const noexcept { return reciprocal ? v * value : v / value; }
  double to_physical(double v) const noexcept { return reciprocal ? v / value : v * value; }
};

Factor variable_factor(Var kind, const ScaleSettings& s) noexcept;
Factor row_factor(Row kind, const ScaleSettings& s) noexcept;

void xscl(const int64_t* nc, const Indices& idx, int64_t* lv, double* scales) noexcept;
void rscl(const int64_t* nc, int64_t* eq, double* eq_scales) noexcept;
void sclx(const int64_t* nc, const Indices& idx, int64_t* lv, double* x) noexcept;
void unsx(const int64_t* nc, const Indices& idx, int64_t* lv, double* x) noexcept;
void sclr(const int64_t* nc, int64_t* eq, double* residuals) noexcept;
void unsr(const int64_t* nc, int64_t* eq, double* residuals) noexcept;
void sclj(const int64_t* nc, const int64_t* f1, const int64_t* hf, const int64_t* p,
          const Indices& idx, const double* scales, int64_t* eq, int64_t* lv, int64_t* nz,
          double* values) noexcept;
void xbnd(const int64_t* nc, const int64_t* f1, const int64_t* hf, const Indices& idx,
          const double* x, int64_t* lv, double* upper, double* lower, double* step) noexcept;

}  // namespace qev::two_phase
