// Bounds of the two-phase flash block's local variables, from the
// initialised values and the host's default scales.
#include <cmath>

#include "protocol/array1.h"
#include "scaling/two_phase_scaling.h"

namespace qev::two_phase {
namespace {

// The larger of a and b; a NaN in either gives NaN, so non-finite values
// reach the bounds instead of being skipped.
double larger(double a, double b) noexcept {
  // The NaN tests are needed for a: with a NaN there, a > b is false and b alone would be
  // returned.
  return std::isnan(a) || std::isnan(b) ? std::nan("") : (a > b ? a : b);
}

}  // namespace

// Needs the starting values already in xv, because most ranges are multiples of them. It gathers
// those figures first, then gives each local an upper bound, a lower bound and a step by its kind.
void xbnd(const int64_t* nc, const int64_t* f1, const int64_t* hf, const Indices& idx,
          const double* xv, int64_t* lv, double* upper, double* lower, double* step) noexcept {
  const ScaleSettings s = ScaleSettings::from_host();
  const int64_t n = *nc;
  const Layout L = layout(n, idx, *lv);
  const Array1<const double> x(xv);
  const Array1 up(upper), lo(lower), st(step);

  // The feed members lie one after another from f1; position() drops the sign that marks a local
  // index.
  double feed = 0.0;
  for (int64_t i = 1; i <= n; ++i) feed += x(position(*f1) + i - 1);
  const double t = x(L.t);
  // With S3 = 1000, a feed enthalpy of -4000 and a duty of 500, h is 5 * 4000 = 20000, so the duty
  // may run from -20000 to 20000 with a step of 2000.
  const double h = 5.0 * larger(larger(s.s3, std::fabs(x(position(*hf)))), std::fabs(x(L.q)));
  // Starting from 1 keeps the upper bounds at 1000 or more when every K-value or denominator is
  // small.
  double kmax = 1.0, dmax = 1.0;
  for (int64_t i = 1; i <= n; ++i) {
    kmax = larger(kmax, x(L.k1 + i - 1));
    dmax = larger(dmax, x(L.r1 + i - 1));
  }
  const double flow_upper = larger(s.s1, 1000.0 * feed);
  const double enthalpy_flow = 1000.0 * s.s1 * s.s3;

  *lv = for_each_local(L, idx, [&](int64_t pos, Var kind, int64_t) {
    double u = 0.0, l = 0.0, b = 0.0;
    switch (kind) {
      case Var::temperature:
        // A starting temperature of 300 gives the range 150 to 450 and a step of 45.
        u = 1.5 * t, l = 0.5 * t, b = 0.1 * (1.5 * t);
        break;
      case Var::vapour_fraction:
        u = 1.0, l = 0.0, b = 1.0;
        break;
      case Var::duty:
        u = h, l = -h, b = 0.1 * h;
        break;
      case Var::vapour_flow:
      case Var::liquid_flow:
      case Var::vapour_total:
      case Var::liquid_total:
        u = flow_upper, l = 0.0, b = 0.5 * feed;
        break;
      case Var::vapour_enthalpy_flow:
      case Var::liquid_enthalpy_flow:
        u = enthalpy_flow, l = -1000.0 * s.s1 * s.s3, b = 0.1 * s.s1 * s.s3;
        break;
      case Var::phi:
        u = 1000.0, l = -1000.0, b = 1.0;
        break;
      case Var::kvalue:
        u = 1000.0 * kmax, l = 0.0, b = 0.1 * (1000.0 * kmax);
        break;
      case Var::rpdf:
        u = 1000.0 * dmax, l = 0.0, b = 0.5 * (1000.0 * dmax);
        break;
      case Var::upper_slack:
      case Var::lower_slack:
        u = 1000.0, l = 0.0, b = 1.0;
        break;
    }
    up(pos) = u, lo(pos) = l, st(pos) = b;
  });
}

}  // namespace qev::two_phase
