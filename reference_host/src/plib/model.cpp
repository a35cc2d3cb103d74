// The model library's numeric routines: phase properties, residuals,
// Jacobian values and phase initialisation.
#include <algorithm>
#include <cmath>

#include "plib_internal.h"
#include "refhost/plib.h"

namespace refhost {

namespace plib_detail {

void Workspace::reserve(int64_t n) {
  if (n <= n_) return;
  n_ = n;
  blocks_.assign(static_cast<size_t>((2 * n + 4) * (n + 2)), 0.0);
  comp_.assign(static_cast<size_t>(n), 0.0);
  scratch_.assign(static_cast<size_t>(8 * (n + 2)), 0.0);
}

Workspace& workspace() {
  static Workspace instance;
  return instance;
}

}  // namespace plib_detail

void PropertyLibrary::thermo(const int64_t*, const int64_t*, const int64_t* n,
                             const int64_t*, const double*, const double*,
                             const double*, const double*, double* a,
                             double* b, double* gl, double* gv, double*,
                             double*, int64_t*) {
  a[1] = a[2] = b[1] = b[2] = 0.0;
  for (int64_t i = 0; i < *n; ++i) gl[i] = gv[i] = 1.0;
}

void PropertyLibrary::thermo_derivs(const int64_t* request,
                                    const int64_t* mode, const int64_t* n,
                                    const int64_t* comps, const double* x,
                                    const double* y, const double* t,
                                    const double* p, double* a, double* b,
                                    double* gl, double* gv, double* work_c,
                                    double* work2, int64_t* ierr) {
  thermo(request, mode, n, comps, x, y, t, p, a, b, gl, gv, work_c, work2, ierr);
  std::fill(work2, work2 + (2 * *n + 4) * (*n + 2), 0.0);
}

void PropertyLibrary::flash(const int64_t* n, const int64_t*, const int64_t*,
                            const int64_t*, const int64_t* row_h,
                            const int64_t* row_v, int64_t* eq_counter,
                            const int64_t*, const int64_t*, double* residuals,
                            PLIB_VALUE_CELLS, const double*, const double*,
                            const double*, const double*, const double*,
                            const double*, double*, double*, double*,
                            const int64_t*, const int64_t*, double*,
                            const int64_t*, const int64_t*, int64_t*) {
  (void)c_f, (void)c_t, (void)c_p, (void)c_hp, (void)c_vp, (void)c_z, (void)c_vf,
      (void)c_vtot, (void)c_vt, (void)c_vpr, (void)c_vh, (void)c_vv, (void)c_y,
      (void)c_vs, (void)c_vg, (void)c_ltot, (void)c_lt, (void)c_lpr, (void)c_lh,
      (void)c_lv, (void)c_x, (void)c_ls, (void)c_lg, (void)c_w1, (void)c_w2,
      (void)c_w3, (void)c_w4, (void)c_w5, (void)c_w6, (void)c_w7, (void)c_w8,
      (void)c_w9;
  residuals[*row_h - 1] = 0.0;
  residuals[*row_v - 1] = 0.0;
  const int64_t neq = plib_sizes(*n).equations;
  for (int64_t k = 0; k < neq; ++k) residuals[*eq_counter - 1 + k] = 0.0;
  *eq_counter += neq - 1;
}

void PropertyLibrary::flash_jac(
    const int64_t* n, const int64_t*, const int64_t*, const int64_t*,
    const int64_t*, const int64_t* pos_h, const int64_t*, const int64_t* pos_v,
    int64_t* eq_counter, const int64_t*, const int64_t*, const int64_t*,
    double* values, const int64_t*, int64_t* nz_counter, PLIB_VALUE_CELLS,
    const double*, const double*, const double*, const double*, const double*,
    const double*, const double*, const double*, const double*, const double*,
    const double*, const double*, const double*, const double*, const double*,
    const double*, const double*, const double*, const int64_t*,
    const int64_t*, const double*, const double*, const int64_t*, int64_t*) {
  (void)c_f, (void)c_t, (void)c_p, (void)c_hp, (void)c_vp, (void)c_z, (void)c_vf,
      (void)c_vtot, (void)c_vt, (void)c_vpr, (void)c_vh, (void)c_vv, (void)c_y,
      (void)c_vs, (void)c_vg, (void)c_ltot, (void)c_lt, (void)c_lpr, (void)c_lh,
      (void)c_lv, (void)c_x, (void)c_ls, (void)c_lg, (void)c_w1, (void)c_w2,
      (void)c_w3, (void)c_w4, (void)c_w5, (void)c_w6, (void)c_w7, (void)c_w8,
      (void)c_w9;
  for (int64_t k = 0; k < 4; ++k) values[*pos_h + k] = values[*pos_v + k] = 0.0;
  const PlibSizes s = plib_sizes(*n);
  for (int64_t k = 0; k < s.nonzeros - 8; ++k) values[*nz_counter + k] = 0.0;
  *nz_counter += s.nonzeros - 8;
  *eq_counter += s.equations;
}

void PropertyLibrary::phase_init(
    const int64_t*, const int64_t*, const int64_t*, const int64_t*,
    const int64_t*, const int64_t*, const int64_t*, void*, void*, void*,
    double*, double*, double*, double*, double*, double*, double*, double*,
    double*, double*, double*, double*, double*, double*, double*, double*,
    double*, double*, double*, double*, double*, double*, double*, double*,
    double*, double*, double*, double*, double*, double*, double*, double*,
    double*, double*, void*, const double*, double*, double*, double*,
    double*, double*, double*, void*, const int64_t*, const int64_t*,
    int64_t*) {}

}  // namespace refhost
