// The host's property-model library, timed. The general flash calls the
// PLIB_ routines of the reference host, which evaluate phase properties
// without going through the property backend; these definitions in the
// command come first in the process's symbol scope (the command exports its
// symbols), count the time as host service time and forward every call to
// the reference host's routine. Each definition has the prototype of
// qev/host_services.h (a different argument list would not compile against
// that declaration), and forward() calls the next definition through a
// pointer of the same type.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "flowsheet/service_clock.h"
#include "qev/host_services.h"

namespace {

// The next definition of the routine after the command's own (the reference
// host's), as a pointer of the routine's own type, called with the
// arguments as they came and timed as host service time.
template <auto Routine, typename... Args>
void forward(const char* name, Args... args) {
  using Fn = decltype(Routine);
  static const Fn next = [name] {
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) {
      std::fprintf(stderr, "qev: the host has no %s\n", name);
      std::abort();
    }
    return reinterpret_cast<Fn>(f);
  }();
  const qevfs::ServiceScope timed;
  next(args...);
}

}  // namespace

extern "C" {

void PLIB_THERMO(const int64_t *request, const int64_t *mode, const int64_t *n,
                 const int64_t *comps, const double *x, const double *y, const double *t,
                 const double *p, double *a, double *b, double *gl, double *gv, double *work_c,
                 double *work2, int64_t *ierr) {
  forward<&PLIB_THERMO>("PLIB_THERMO", request, mode, n, comps, x, y, t, p, a, b, gl, gv,
    work_c, work2, ierr);
}

void PLIB_THERMO_DERIVS(const int64_t *request, const int64_t *mode, const int64_t *n,
                        const int64_t *comps, const double *x, const double *y, const double *t,
                        const double *p, double *a, double *b, double *gl, double *gv,
                        double *work_c, double *work2, int64_t *ierr) {
  forward<&PLIB_THERMO_DERIVS>("PLIB_THERMO_DERIVS", request, mode, n, comps, x, y, t, p, a, b,
    gl, gv, work_c, work2, ierr);
}

void PLIB_FLASH(const int64_t *n, const int64_t *one, const int64_t *n_again,
                const int64_t *water_option, const int64_t *row_h, const int64_t *row_v,
                int64_t *eq_counter, const int64_t *minus1a, const int64_t *minus1b,
                double *residuals, PLIB_VALUE_CELLS, const double *a2, const double *b2,
                const double *a3, const double *b3, const double *gl, const double *gv,
                double *water1, double *water2, double *water3, const int64_t *extra_option,
                const int64_t *one_again, double *c_extra, const int64_t *zero,
                const int64_t *globals5, int64_t *ierr) {
  forward<&PLIB_FLASH>("PLIB_FLASH", n, one, n_again, water_option, row_h, row_v, eq_counter,
    minus1a, minus1b, residuals, c_f, c_t, c_p, c_hp, c_vp, c_z, c_vf, c_vtot, c_vt, c_vpr,
    c_vh, c_vv, c_y, c_vs, c_vg, c_ltot, c_lt, c_lpr, c_lh, c_lv, c_x, c_ls, c_lg, c_w1, c_w2,
    c_w3, c_w4, c_w5, c_w6, c_w7, c_w8, c_w9, a2, b2, a3, b3, gl, gv, water1, water2, water3,
    extra_option, one_again, c_extra, zero, globals5, ierr);
}

void PLIB_FLASH_JAC(const int64_t *n, const int64_t *one, const int64_t *n_again,
                    const int64_t *water_option, const int64_t *flag_h, const int64_t *pos_h,
                    const int64_t *flag_v, const int64_t *pos_v, int64_t *eq_counter,
                    const int64_t *minus1a, const int64_t *minus1b, const int64_t *zero1,
                    double *values, const int64_t *zero2, int64_t *nz_counter, PLIB_VALUE_CELLS,
                    const double *a2, const double *d_a2, const double *b2, const double *d_b2,
                    const double *a3, const double *d_a3, const double *b3, const double *d_b3,
                    const double *gl, const double *d_gl, const double *gv, const double *d_gv,
                    const double *water1, const double *init1, const double *water2,
                    const double *init2, const double *water3, const double *init3,
                    const int64_t *zero3, const int64_t *one_flag, const double *real_one,
                    const double *zero_array, const int64_t *globals5, int64_t *ierr) {
  forward<&PLIB_FLASH_JAC>("PLIB_FLASH_JAC", n, one, n_again, water_option, flag_h, pos_h,
    flag_v, pos_v, eq_counter, minus1a, minus1b, zero1, values, zero2, nz_counter, c_f, c_t,
    c_p, c_hp, c_vp, c_z, c_vf, c_vtot, c_vt, c_vpr, c_vh, c_vv, c_y, c_vs, c_vg, c_ltot, c_lt,
    c_lpr, c_lh, c_lv, c_x, c_ls, c_lg, c_w1, c_w2, c_w3, c_w4, c_w5, c_w6, c_w7, c_w8, c_w9,
    a2, d_a2, b2, d_b2, a3, d_a3, b3, d_b3, gl, d_gl, gv, d_gv, water1, init1, water2, init2,
    water3, init3, zero3, one_flag, real_one, zero_array, globals5, ierr);
}

void PLIB_PHASE_INIT(const int64_t *request, const int64_t *mode, const int64_t *n,
                     const int64_t *comps, const int64_t *water_option,
                     const int64_t *extra_option, const int64_t *one, void *cell8, void *cell9,
                     void *cell10, double *c_f, double *c_t, double *c_p, double *c_hp,
                     double *c_vp, double *c_z, double *c_vf, double *c_extra, double *c_vtot,
                     double *c_vt, double *c_vpr, double *c_vh, double *c_vv, double *c_y,
                     double *c_vs, double *c_vg, double *c_ltot, double *c_lt, double *c_lpr,
                     double *c_lh, double *c_lv, double *c_x, double *c_ls, double *c_lg,
                     double *c_w1, double *c_w2, double *c_w3, double *c_w4, double *c_w5,
                     double *c_w6, double *c_w7, double *c_w8, double *c_w9,
                     double *water_free_vf, void *free_water, const double *real_one, double *a,
                     double *b, double *gl, double *gv, double *work_c, double *work2,
                     void *cell53, const int64_t *code, const int64_t *globals5,
                     int64_t *ierr) {
  forward<&PLIB_PHASE_INIT>("PLIB_PHASE_INIT", request, mode, n, comps, water_option,
    extra_option, one, cell8, cell9, cell10, c_f, c_t, c_p, c_hp, c_vp, c_z, c_vf, c_extra,
    c_vtot, c_vt, c_vpr, c_vh, c_vv, c_y, c_vs, c_vg, c_ltot, c_lt, c_lpr, c_lh, c_lv, c_x,
    c_ls, c_lg, c_w1, c_w2, c_w3, c_w4, c_w5, c_w6, c_w7, c_w8, c_w9, water_free_vf, free_water,
    real_one, a, b, gl, gv, work_c, work2, cell53, code, globals5, ierr);
}

}  // extern "C"
