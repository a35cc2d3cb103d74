/*
 * qev.h: the exported routines of libqev.so.
 *
 * Every routine is extern "C", returns void and takes every argument by
 * address: integers int64_t, reals double, arrays 1-based in the comments and
 * plain pointers in C. A character argument is char* and its length follows
 * all declared arguments as an int64_t passed by value, so a Fortran host can
 * bind to these prototypes with bind(C) interfaces.
 *
 * Counters: eq = equation counter, lv = local-variable counter, nz = non-zero
 * counter (in/out, owned by the host). "unused" arguments are passed through
 * and never read.
 *
 * The host services the library calls are declared in host_services.h.
 */
#ifndef QEV_QEV_H
#define QEV_QEV_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ======================================================================== */
/* Molecular-weight block (MW): one equation, NC + 1 non-zeros.             */
/* ======================================================================== */

/* Dispatcher: mode 0 DIM, 1 NAM, 2 SPR, 3 RES, 4 JAC; any other mode does
 * nothing. */
void QEV_MWSET(const int64_t *nc, const int64_t *comps, const double *x,
               const double *mw_value, const int64_t *x_index,
               const int64_t *mw_index, const int64_t *nw, const int64_t *mode,
               int64_t *eq, int64_t *lv, int64_t *nz, double *work,
               const void *unused13, const void *unused14, int64_t *names,
               int64_t *rows, int64_t *cols, double *residuals,
               double *values);
/* Dimensions: eq += 1, nz += NC + 1. */
void QEV_MWDIM(const int64_t *nc, int64_t *eq, int64_t *lv, int64_t *nz);
/* Equation name "<block>.BLKEQN.MOLWT" into record eq + 1 of names. */
void QEV_MWNAM(const int64_t *nc, const int64_t *comps, const int64_t *nw,
               int64_t *eq, int64_t *lv, int64_t *nz, const void *unused7,
               const void *unused8, int64_t *names);
/* Sparsity: the NC composition columns, then the molecular-weight column. */
void QEV_MWSPR(const int64_t *nc, const int64_t *x_index,
               const int64_t *mw_index, int64_t *eq, int64_t *lv, int64_t *nz,
               int64_t *rows, int64_t *cols);
/* Residual: average molecular weight of the normalised composition minus M. */
void QEV_MWRES(const int64_t *nc, const int64_t *comps, const double *x,
               const double *mw_value, int64_t *eq, int64_t *lv, int64_t *nz,
               double *work, double *residuals);
/* Analytic Jacobian: (MW_i - A) / S for each component, then -1. */
void QEV_MWJAC(const int64_t *nc, const int64_t *comps, const double *x,
               const double *mw_value, int64_t *eq, int64_t *lv, int64_t *nz,
               double *work, double *values);

/* ======================================================================== */
/* Phase property blocks (EN, SM, VM, CP)                                   */
/* ======================================================================== */

/* ======================================================================== */
/* Direct-call enthalpy and entropy relations (ENC, SMC)                    */
/* ======================================================================== */

/* ======================================================================== */
/* Two-phase flash (2FL) and its derivative routines                        */
/* ======================================================================== */

/* ======================================================================== */
/* Two-phase flash: scale factors, transforms and bounds                    */
/* ======================================================================== */

/* ======================================================================== */
/* General flash (GFL)                                                      */
/* ======================================================================== */

/* ======================================================================== */
/* General flash: scale factors, transforms and bounds                      */
/* ======================================================================== */

#ifdef __cplusplus
}
#endif

#endif /* QEV_QEV_H */
