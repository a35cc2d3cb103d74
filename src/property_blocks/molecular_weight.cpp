/*
 * Supplies the equation "average molecular weight minus M = 0" to a solver, as separate counting,
 * naming, pattern, residual and derivative operations that set picks by mode. Each operation
 * passes the same count, nc + 1, to advance_simple and places its output by the row and offset
 * that come back, so the modes line up. res and jac go through the caller's work vector, which
 * holds the composition the host averages.
 */
#include "property_blocks/molecular_weight.h"

#include <cmath>

#include "protocol/array1.h"
#include "protocol/names.h"
#include "protocol/protocol.h"
#include "qev/host_services.h"

namespace qev::mw {
namespace {

constexpr double kThreshold = 1e-30;

// S = sum of |x_i|; the work vector receives x_i / S when S > 1e-30 and keeps
// its content otherwise. Returns S and the host's average for the work vector.
struct Average {
  double s;
  double a;
};

Average normalised_average(int64_t nc, const int64_t* comps, const double* x,
                           double* work) noexcept {
  double s = 0.0;
  for (int64_t i = 0; i < nc; ++i) s += std::fabs(x[i]);
  if (s > kThreshold) {
    for (int64_t i = 0; i < nc; ++i) work[i] = x[i] / s;
  }
  return {s, HOST_AVG_MOLWT(&nc, comps, work)};
}

}  // namespace

void dim(const int64_t* nc, int64_t* eq, int64_t* nz) noexcept {
  advance_simple(eq, nz, nonzeros(*nc));
}

void nam(const int64_t* nc, const int64_t* nw, int64_t* eq, int64_t* nz, int64_t* names) noexcept {
  const SimpleRow r = advance_simple(eq, nz, nonzeros(*nc));
  store_relation_name("MOLWT", *nw, names, r.e);
}

void spr(const int64_t* nc, const int64_t* x_index, const int64_t* mw_index, int64_t* eq,
         int64_t* nz, int64_t* rows, int64_t* cols) noexcept {
  const int64_t n = *nc;
  const SimpleRow r = advance_simple(eq, nz, nonzeros(n));
  Array1 row(rows), col(cols);
  for (int64_t i = 1; i <= n; ++i) {
    row(r.z0 + i) = r.e;
    // Composition columns run consecutively from x_index and M comes last; jac writes its values
    // in this same order. With nc = 3 and z0 = 10, entries 11 to 13 are x and 14 is M.
    col(r.z0 + i) = *x_index + i - 1;
  }
  row(r.z0 + n + 1) = r.e;
  col(r.z0 + n + 1) = *mw_index;
}

void res(const int64_t* nc, const int64_t* comps, const double* x, const double* m, int64_t* eq,
         int64_t* nz, double* work, double* residuals) noexcept {
  const Average avg = normalised_average(*nc, comps, x, work);
  const SimpleRow r = advance_simple(eq, nz, nonzeros(*nc));
  Array1 r_out(residuals);
  r_out(r.e) = avg.a - *m;
}

void jac(const int64_t* nc, const int64_t* comps, const double* x, int64_t* eq, int64_t* nz,
         double* work, double* values) noexcept {
  const int64_t n = *nc;
  const Average avg = normalised_average(n, comps, x, work);
  const SimpleRow r = advance_simple(eq, nz, nonzeros(n));
  Array1 v(values);
  Array1 store(HOST_PARAM_STORE);
  const int64_t mw_base = HOST_PARAM_OFFSETS[306 - 1];
  for (int64_t i = 1; i <= n; ++i) {
    // The store view counts from 1, so base 200 and id 3 read HOST_PARAM_STORE[202].
    const double mw_i = store(mw_base + comps[i - 1]);
    // Quotient rule on sum(x_i * MW_i) / S for non-negative x: x = {1, 3} with weights {10, 20}
    // has S = 4 and average 17.5, so the first entry is (10 - 17.5) / 4 = -1.875. At or below the
    // threshold work is not filled from x, hence 0.0.
    v(r.z0 + i) = avg.s > kThreshold ? (mw_i - avg.a) / avg.s : 0.0;
  }
  v(r.z0 + n + 1) = -1.0;
}

void set(const int64_t* nc, const int64_t* comps, const double* x, const double* m,
         const int64_t* x_index, const int64_t* mw_index, const int64_t* nw, const int64_t* mode,
         int64_t* eq, int64_t* nz, double* work, int64_t* names, int64_t* rows, int64_t* cols,
         double* residuals, double* values) noexcept {
  if (!mode_is_within(*mode, 4)) return;
  switch (*mode) {
    case 0:
      dim(nc, eq, nz);
      break;
    case 1:
      nam(nc, nw, eq, nz, names);
      break;
    case 2:
      spr(nc, x_index, mw_index, eq, nz, rows, cols);
      break;
    case 3:
      res(nc, comps, x, m, eq, nz, work, residuals);
      break;
    case 4:
      jac(nc, comps, x, eq, nz, work, values);
      break;
  }
}

}  // namespace qev::mw
