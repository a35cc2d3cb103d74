/*
 * Turns four of the host's scale settings into factors and applies them to one block's stretch of
 * the scale, value, residual and Jacobian arrays. Each routine reads the settings afresh, walks
 * its stretch in the order set by the shared visitors, and moves the counters it was given past
 * that stretch so that the next block can start there. Values and residuals are divided by their
 * factor to scale and multiplied to unscale. A Jacobian entry is multiplied by its column's factor
 * and divided by its row's, which keeps it consistent with both.
 */
#include "scaling/general_scaling.h"

#include "qev/host_services.h"

namespace qev::gfl {

double Scales::of(Scale k) const noexcept {
  switch (k) {
    case Scale::s1:
      return s1;
    case Scale::s2:
      return s2;
    case Scale::s3:
      return s3;
    case Scale::s5:
      return s5;
    case Scale::s1s3:
      return s3 * s1;
    case Scale::one:
      // Leads to the 1.0 below, so a factor-1 kind needs no setting.
      break;
  }
  return 1.0;
}

Scales current_scales() noexcept {
  // Index 3 is passed over: S5 is the fifth setting, at index 4.
  return Scales{HOST_SCALE_SETTINGS[0], HOST_SCALE_SETTINGS[1], HOST_SCALE_SETTINGS[2],
                HOST_SCALE_SETTINGS[4]};
}

void xscl(const int64_t* n, const Indices& idx, int64_t* lv, double* scales) noexcept {
  const Scales s = current_scales();
  const Layout L = block_layout(*n, idx, *lv);
  for_each_local(L,
                 [&](int64_t pos, int64_t code) { scales[pos - 1] = s.of(scale_of_type(code)); });
  *lv = L.end;
}

namespace {

// Divides (scale) or multiplies (unscale) every local value by its factor;
// factor-1 variables are left as they are.
void transform_variables(const int64_t* n, const Indices& idx, int64_t* lv, double* values,
                         bool scale) noexcept {
  const Scales s = current_scales();
  const Layout L = block_layout(*n, idx, *lv);
  for_each_local(L, [&](int64_t pos, int64_t code) {
    const Scale k = scale_of_type(code);
    if (k == Scale::one) return;
    double& v = values[pos - 1];
    v = scale ? v / s.of(k) : v * s.of(k);
  });
  *lv = L.end;
}

void transform_residuals(const int64_t* n, int64_t* eq, double* residuals, bool scale) noexcept {
  const Scales s = current_scales();
  int64_t row = *eq;
  for_each_row_scale(*n, [&](Scale k) {
    double& r = residuals[row++];  // row + 1, 1-based
    // The position was taken before this test, so a factor-1 row still uses up its place and later
    // rows stay aligned.
    if (k == Scale::one) return;
    r = scale ? r / s.of(k) : r * s.of(k);
  });
  *eq = row;
}

}  // namespace

void rscl(const int64_t* n, int64_t* eq, double* scales) noexcept {
  const Scales s = current_scales();
  int64_t row = *eq;
  // With n = 2 and *eq = 10 on entry, the first factor goes to scales[10], which is row 11, and
  // *eq ends at 10 + 34 = 44.
  for_each_row_scale(*n, [&](Scale k) { scales[row++] = s.of(k); });
  *eq = row;
}

void sclx(const int64_t* n, const Indices& idx, int64_t* lv, double* values) noexcept {
  transform_variables(n, idx, lv, values, true);
}
void unsx(const int64_t* n, const Indices& idx, int64_t* lv, double* values) noexcept {
  transform_variables(n, idx, lv, values, false);
}
void sclr(const int64_t* n, int64_t* eq, double* residuals) noexcept {
  transform_residuals(n, eq, residuals, true);
}
void unsr(const int64_t* n, int64_t* eq, double* residuals) noexcept {
  transform_residuals(n, eq, residuals, false);
}

void sclj(const int64_t* n, int64_t* eq, int64_t* nz, double* jacobian) noexcept {
  const int64_t nc = *n;
  const Scales s = current_scales();
  int64_t k = *nz;  // entries k + 1, ...: jacobian[k] is entry k + 1
  auto apply = [&](Scale column, Scale row) {
    double& v = jacobian[k++];
    // Equal factors cancel, so the entry stays exactly as it was; multiplying and then dividing
    // could round it.
    if (column == row) return;
    // In a heat-flow row (S1*S3) a flow or enthalpy column's scale cancels
    // first: the factor is 1/S3 or 1/S1, a single division.
    if (row == Scale::s1s3 && column == Scale::s1) {
      v = v / s.s3;
    } else if (row == Scale::s1s3 && column == Scale::s3) {
      v = v / s.s1;
    } else {
      v = v * s.of(column) / s.of(row);
    }
  };
  // Own entries: only their kinds are needed, not their positions.
  const Layout L = block_layout(nc, Indices{{1, 1, 1, 1, 1, 1, 1, 1, 1}}, 0);
  // The own entries come before the library's and both walks advance the same k. Swapping them, or
  // skipping an entry without advancing k, would pair factors with the wrong non-zeros.
  for_each_own_entry(L, 1, 1, nullptr,
                     [&](const OwnEntry& e) { apply(e.column_scale, e.row_scale); });
  for_each_library_factor(nc, [&](LibraryFactor f) {
    double& v = jacobian[k++];
    switch (f) {
      case LibraryFactor::one:
        break;
      case LibraryFactor::by_s1:
        v = v / s.s1;
        break;
      case LibraryFactor::by_s3:
        v = v / s.s3;
        break;
      case LibraryFactor::s2_by_s3:
        // With S2 = 100 and S3 = 1000 an entry of 5 becomes 500 / 1000 = 0.5.
        v = v * s.s2 / s.s3;
        break;
      case LibraryFactor::s5_by_s3:
        v = v * s.s5 / s.s3;
        break;
      case LibraryFactor::s2:
        v = v * s.s2;
        break;
      case LibraryFactor::s5:
        v = v * s.s5;
        break;
    }
  });
  *eq += scaled_rows(nc);
  *nz = k;
}

}  // namespace qev::gfl
