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

/* One equation Y(T, P, x) - Y = 0 for the liquid (phase = 2) or the vapour
 * phase (any other flag), NC + 3 non-zeros: composition, P, T, Y. The four
 * families take the same arguments, except that CP has a temperature
 * perturbation scale t_scale after p_scale in SET and JAC. */

/* EN: molar enthalpy (HOST_*_ENTHALPY request 1). */
/* Dispatcher: mode 0 DIM, 1 NAM, 2 SPR, 3 RES, 4 JAC (the perturbation
 * handed to JAC is 0.001 * perturbation_base); any other mode nothing. */
void QEV_ENSET(const int64_t *nc, const int64_t *phase, const int64_t *method,
               const int64_t *comps, const double *x, const double *p,
               const double *t, const double *y, const int64_t *x_index,
               const int64_t *p_index, const int64_t *t_index,
               const int64_t *y_index, const double *perturbation_base,
               const double *x_scale, const double *p_scale,
               const int64_t *diag, const int64_t *nw, const int64_t *mode,
               int64_t *eq, int64_t *lv, int64_t *nz, double *work,
               const void *unused_a, const void *unused_b, int64_t *names,
               int64_t *rows, int64_t *cols, double *residuals,
               double *values);
/* Dimensions: eq += 1, nz += NC + 3. */
void QEV_ENDIM(const int64_t *nc, int64_t *eq, int64_t *lv, int64_t *nz);
/* Equation name of record eq + 1 (comps not read). */
void QEV_ENNAM(const int64_t *nc, const int64_t *phase, const int64_t *comps,
               const int64_t *nw, int64_t *eq, int64_t *lv, int64_t *nz,
               const void *unused8, const void *unused9, int64_t *names);
/* Sparsity: composition columns, then P, T and Y. */
void QEV_ENSPR(const int64_t *nc, const int64_t *x_index, const int64_t *p_index,
               const int64_t *t_index, const int64_t *y_index, int64_t *eq,
               int64_t *lv, int64_t *nz, int64_t *rows, int64_t *cols);
/* Residual: property of the normalised composition (into work) minus Y. */
void QEV_ENRES(const int64_t *nc, const int64_t *phase, const int64_t *method,
               const int64_t *comps, const double *x, const double *p,
               const double *t, const double *y, const int64_t *diag,
               int64_t *eq, int64_t *lv, int64_t *nz, double *work,
               double *residuals);
/* Jacobian by forward differences (temperature: forward difference, step scale 1000); y not read. */
void QEV_ENJAC(const int64_t *nc, const int64_t *phase, const int64_t *method,
               const int64_t *comps, const double *x, const double *p,
               const double *t, const double *y, const int64_t *diag,
               const double *perturbation, const double *x_scale,
               const double *p_scale, int64_t *eq, int64_t *lv,
               int64_t *nz, double *work, double *values);

/* SM: molar entropy (HOST_*_MIX_THERMO, entropy). */
/* Dispatcher: mode 0 DIM, 1 NAM, 2 SPR, 3 RES, 4 JAC (the perturbation
 * handed to JAC is 0.001 * perturbation_base); any other mode nothing. */
void QEV_SMSET(const int64_t *nc, const int64_t *phase, const int64_t *method,
               const int64_t *comps, const double *x, const double *p,
               const double *t, const double *y, const int64_t *x_index,
               const int64_t *p_index, const int64_t *t_index,
               const int64_t *y_index, const double *perturbation_base,
               const double *x_scale, const double *p_scale,
               const int64_t *diag, const int64_t *nw, const int64_t *mode,
               int64_t *eq, int64_t *lv, int64_t *nz, double *work,
               const void *unused_a, const void *unused_b, int64_t *names,
               int64_t *rows, int64_t *cols, double *residuals,
               double *values);
/* Dimensions: eq += 1, nz += NC + 3. */
void QEV_SMDIM(const int64_t *nc, int64_t *eq, int64_t *lv, int64_t *nz);
/* Equation name of record eq + 1 (comps not read). */
void QEV_SMNAM(const int64_t *nc, const int64_t *phase, const int64_t *comps,
               const int64_t *nw, int64_t *eq, int64_t *lv, int64_t *nz,
               const void *unused8, const void *unused9, int64_t *names);
/* Sparsity: composition columns, then P, T and Y. */
void QEV_SMSPR(const int64_t *nc, const int64_t *x_index, const int64_t *p_index,
               const int64_t *t_index, const int64_t *y_index, int64_t *eq,
               int64_t *lv, int64_t *nz, int64_t *rows, int64_t *cols);
/* Residual: property of the normalised composition (into work) minus Y. */
void QEV_SMRES(const int64_t *nc, const int64_t *phase, const int64_t *method,
               const int64_t *comps, const double *x, const double *p,
               const double *t, const double *y, const int64_t *diag,
               int64_t *eq, int64_t *lv, int64_t *nz, double *work,
               double *residuals);
/* Jacobian by forward differences (temperature: forward difference, step scale 1000); y not read. */
void QEV_SMJAC(const int64_t *nc, const int64_t *phase, const int64_t *method,
               const int64_t *comps, const double *x, const double *p,
               const double *t, const double *y, const int64_t *diag,
               const double *perturbation, const double *x_scale,
               const double *p_scale, int64_t *eq, int64_t *lv,
               int64_t *nz, double *work, double *values);

/* VM: molar volume (HOST_*_VOLUME request 1). */
/* Dispatcher: mode 0 DIM, 1 NAM, 2 SPR, 3 RES, 4 JAC (the perturbation
 * handed to JAC is 0.001 * perturbation_base); any other mode nothing. */
void QEV_VMSET(const int64_t *nc, const int64_t *phase, const int64_t *method,
               const int64_t *comps, const double *x, const double *p,
               const double *t, const double *y, const int64_t *x_index,
               const int64_t *p_index, const int64_t *t_index,
               const int64_t *y_index, const double *perturbation_base,
               const double *x_scale, const double *p_scale,
               const int64_t *diag, const int64_t *nw, const int64_t *mode,
               int64_t *eq, int64_t *lv, int64_t *nz, double *work,
               const void *unused_a, const void *unused_b, int64_t *names,
               int64_t *rows, int64_t *cols, double *residuals,
               double *values);
/* Dimensions: eq += 1, nz += NC + 3. */
void QEV_VMDIM(const int64_t *nc, int64_t *eq, int64_t *lv, int64_t *nz);
/* Equation name of record eq + 1 (comps not read). */
void QEV_VMNAM(const int64_t *nc, const int64_t *phase, const int64_t *comps,
               const int64_t *nw, int64_t *eq, int64_t *lv, int64_t *nz,
               const void *unused8, const void *unused9, int64_t *names);
/* Sparsity: composition columns, then P, T and Y. */
void QEV_VMSPR(const int64_t *nc, const int64_t *x_index, const int64_t *p_index,
               const int64_t *t_index, const int64_t *y_index, int64_t *eq,
               int64_t *lv, int64_t *nz, int64_t *rows, int64_t *cols);
/* Residual: property of the normalised composition (into work) minus Y. */
void QEV_VMRES(const int64_t *nc, const int64_t *phase, const int64_t *method,
               const int64_t *comps, const double *x, const double *p,
               const double *t, const double *y, const int64_t *diag,
               int64_t *eq, int64_t *lv, int64_t *nz, double *work,
               double *residuals);
/* Jacobian by forward differences (temperature: the service's dV/dT); y not read. */
void QEV_VMJAC(const int64_t *nc, const int64_t *phase, const int64_t *method,
               const int64_t *comps, const double *x, const double *p,
               const double *t, const double *y, const int64_t *diag,
               const double *perturbation, const double *x_scale,
               const double *p_scale, int64_t *eq, int64_t *lv,
               int64_t *nz, double *work, double *values);

/* CP: molar heat capacity (dh/dT of HOST_*_ENTHALPY request 2). */
/* Dispatcher: mode 0 DIM, 1 NAM, 2 SPR, 3 RES, 4 JAC (the perturbation
 * handed to JAC is 0.001 * perturbation_base); any other mode nothing. */
void QEV_CPSET(const int64_t *nc, const int64_t *phase, const int64_t *method,
               const int64_t *comps, const double *x, const double *p,
               const double *t, const double *y, const int64_t *x_index,
               const int64_t *p_index, const int64_t *t_index,
               const int64_t *y_index, const double *perturbation_base,
               const double *x_scale, const double *p_scale, const double *t_scale, 
               const int64_t *diag, const int64_t *nw, const int64_t *mode,
               int64_t *eq, int64_t *lv, int64_t *nz, double *work,
               const void *unused_a, const void *unused_b, int64_t *names,
               int64_t *rows, int64_t *cols, double *residuals,
               double *values);
/* Dimensions: eq += 1, nz += NC + 3. */
void QEV_CPDIM(const int64_t *nc, int64_t *eq, int64_t *lv, int64_t *nz);
/* Equation name of record eq + 1 (comps not read). */
void QEV_CPNAM(const int64_t *nc, const int64_t *phase, const int64_t *comps,
               const int64_t *nw, int64_t *eq, int64_t *lv, int64_t *nz,
               const void *unused8, const void *unused9, int64_t *names);
/* Sparsity: composition columns, then P, T and Y. */
void QEV_CPSPR(const int64_t *nc, const int64_t *x_index, const int64_t *p_index,
               const int64_t *t_index, const int64_t *y_index, int64_t *eq,
               int64_t *lv, int64_t *nz, int64_t *rows, int64_t *cols);
/* Residual: property of the normalised composition (into work) minus Y. */
void QEV_CPRES(const int64_t *nc, const int64_t *phase, const int64_t *method,
               const int64_t *comps, const double *x, const double *p,
               const double *t, const double *y, const int64_t *diag,
               int64_t *eq, int64_t *lv, int64_t *nz, double *work,
               double *residuals);
/* Jacobian by forward differences (temperature: forward difference, step scale t_scale); y not read. */
void QEV_CPJAC(const int64_t *nc, const int64_t *phase, const int64_t *method,
               const int64_t *comps, const double *x, const double *p,
               const double *t, const double *y, const int64_t *diag,
               const double *perturbation, const double *x_scale,
               const double *p_scale, const double *t_scale, int64_t *eq, int64_t *lv,
               int64_t *nz, double *work, double *values);

/* ======================================================================== */
/* Direct-call enthalpy and entropy relations (ENC, SMC)                    */
/* ======================================================================== */

/* ENC (molar enthalpy) and SMC (molar entropy), called directly: no
 * dispatcher and no NAM. The composition x sits where EN has its work vector;
 * work space comes from the host's real arena. Unused positions are not
 * read. */

/* ENC: molar enthalpy. Dimensions: eq += 1, nz += NC + 3. */
void QEV_ENCDIM(const int64_t *nc, int64_t *eq, int64_t *lv, int64_t *nz);
/* Sparsity: composition columns, then P, T and Y. */
void QEV_ENCSPR(const int64_t *nc, const int64_t *x_index, const int64_t *p_index,
                const int64_t *t_index, const int64_t *y_index, int64_t *eq,
                int64_t *lv, int64_t *nz, int64_t *rows, int64_t *cols);
/* Residual: property of |x| normalised (unless it sums to exactly 0 or 1)
 * minus Y. */
void QEV_ENCRES(const int64_t *nc, const int64_t *phase, const int64_t *method,
                const int64_t *comps, const void *unused5, const double *p,
                const double *t, const double *y, const int64_t *diag,
                int64_t *eq, int64_t *lv, int64_t *nz, const double *x,
                double *residuals);
/* Jacobian: composition columns in fraction space, pressure by a
 * forward difference, temperature from the service's derivative. */
void QEV_ENCJAC(const int64_t *nc, const int64_t *phase, const int64_t *method,
                const int64_t *comps, const void *unused5, const double *p,
                const double *t, const void *unused8, const int64_t *diag,
                const double *perturbation, const void *unused11,
                const double *p_scale, int64_t *eq, int64_t *lv, int64_t *nz,
                const double *x, double *values);

/* SMC: molar entropy. Dimensions: eq += 1, nz += NC + 3. */
void QEV_SMCDIM(const int64_t *nc, int64_t *eq, int64_t *lv, int64_t *nz);
/* Sparsity: composition columns, then P, T and Y. */
void QEV_SMCSPR(const int64_t *nc, const int64_t *x_index, const int64_t *p_index,
                const int64_t *t_index, const int64_t *y_index, int64_t *eq,
                int64_t *lv, int64_t *nz, int64_t *rows, int64_t *cols);
/* Residual: property of |x| normalised (unless it sums to exactly 0 or 1)
 * minus Y. */
void QEV_SMCRES(const int64_t *nc, const int64_t *phase, const int64_t *method,
                const int64_t *comps, const void *unused5, const double *p,
                const double *t, const double *y, const int64_t *diag,
                int64_t *eq, int64_t *lv, int64_t *nz, const double *x,
                double *residuals);
/* Jacobian: composition columns in fraction space, divided by the sum of |x|, pressure by a
 * forward difference, temperature from the service's derivative. */
void QEV_SMCJAC(const int64_t *nc, const int64_t *phase, const int64_t *method,
                const int64_t *comps, const void *unused5, const double *p,
                const double *t, const void *unused8, const int64_t *diag,
                const double *perturbation, const void *unused11,
                const double *p_scale, int64_t *eq, int64_t *lv, int64_t *nz,
                const double *x, double *values);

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
