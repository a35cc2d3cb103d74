// Bounds of the general flash's local variables: effectively unbounded, with
// temperatures and pressures kept non-negative.
#include "scaling/general_scaling.h"

namespace qev::gfl {

void xbnd(const int64_t* n, const Indices& idx, const double* values, int64_t* lv, double* upper,
          double* lower, double* step) noexcept {
  const Layout L = block_layout(*n, idx, *lv);
  for_each_local(L, [&](int64_t pos, int64_t code) {
    upper[pos - 1] = 1.0e30;
    lower[pos - 1] = code == kTemperature || code == kPressure ? 0.0 : -1.0e30;
    step[pos - 1] = values[pos - 1] + 5.0e29;
  });
  *lv = L.end;
}

void setbnd(const int64_t* k, const double* values, double* upper, double* lower, double* step,
            const double* b, const double* d) noexcept {
  const int64_t pos = *k;
  upper[pos - 1] = *b;
  lower[pos - 1] = -*b;  // the sign bit inverted: 0.0 gives -0.0
  step[pos - 1] = values[pos - 1] + *d;
}

}  // namespace qev::gfl
