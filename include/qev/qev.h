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
 *
 * Not reentrant: call one routine at a time. Routines keep cells they hand
 * to the host (perturbation cells, result cells, name buffers, layout
 * positions) in static storage, so two calls must never overlap, neither
 * from two threads nor from a host service that calls back into the
 * library. A host that runs blocks in parallel serialises its calls into
 * the library (one lock around every call is enough); no call keeps state
 * that a later call depends on.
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

/* The nine variable indices of a two-phase flash block (dispatcher arguments
 * 17 to 25), in this order: t (TFLS), vf (VFRC), q (DUTY), v1 (first vapour
 * component flow, group of NC), l1 (first liquid component flow, group),
 * v (total vapour flow), l (total liquid flow), hv (vapour enthalpy flow),
 * hl (liquid enthalpy flow). Positive: host variable; negative -g: local
 * position g. Every variable's value is x(|index|). Internal locals follow
 * the layout base t0 = lv + own-local count: PHI t0+1, K_i t0+1+i,
 * R_i t0+1+NC+i, U t0+2NC+2, W t0+2NC+3. 4NC + 9 equations,
 * NC(3NC + 21) + 23 non-zeros. */

/* Dispatcher (42 arguments): mode 0 DIM, 1 XNAM then RNAM, 2 SPR, 3 XSCL,
 * RSCL, INI, XBND (lv restored before INI and XBND), 4 RES, 5 JAC with the
 * perturbation 0.001 * pert; any other mode does nothing. label: exactly 4
 * characters, no length argument. */
void QEV_2FLSET(const int64_t *nc, const int64_t *method, const int64_t *stream,
                const int64_t *comps, const int64_t *nw, char *label,
                const int64_t *ids, const int64_t *f1, const int64_t *hf,
                const int64_t *p, const int64_t *diag, const double *pert,
                const int64_t *flash_int, const int64_t *code,
                const int64_t *mode, const void *unused16, int64_t *t,
                int64_t *vf, int64_t *q, int64_t *v1, int64_t *l1, int64_t *v,
                int64_t *l, int64_t *hv, int64_t *hl, double *x,
                double *scales, int64_t *eq, int64_t *lv, int64_t *nz,
                double *ywork, double *xwork, int64_t *var_names,
                int64_t *eq_names, int64_t *rows, int64_t *cols, double *upper,
                double *lower, double *step, double *eq_scales,
                double *residuals, double *values);
/* Dimensions: indices <= 0 become local, eq += 4NC+9, lv past the internal
 * locals, nz += NC(3NC+21)+23. */
void QEV_2FLDIM(const int64_t *nc, const void *unused, int64_t *t, int64_t *vf,
                int64_t *q, int64_t *v1, int64_t *l1, int64_t *v, int64_t *l,
                int64_t *hv, int64_t *hl, int64_t *eq, int64_t *lv,
                int64_t *nz);
/* Sparsity: rows eq+1 .. eq+4NC+9, columns in the block's fixed order. */
void QEV_2FLSPR(const int64_t *nc, const int64_t *f1, const int64_t *hf,
                const int64_t *p, const void *unused, const int64_t *t,
                const int64_t *vf, const int64_t *q, const int64_t *v1,
                const int64_t *l1, const int64_t *v, const int64_t *l,
                const int64_t *hv, const int64_t *hl, int64_t *eq, int64_t *lv,
                int64_t *nz, int64_t *rows, int64_t *cols);
/* Residuals at rows eq+1 ..; ywork, xwork: vapour and liquid work vectors. */
void QEV_2FLRES(const int64_t *nc, const int64_t *method, const int64_t *comps,
                const int64_t *f1, const int64_t *hf, const int64_t *p,
                const int64_t *diag, const void *unused, const int64_t *t,
                const int64_t *vf, const int64_t *q, const int64_t *v1,
                const int64_t *l1, const int64_t *v, const int64_t *l,
                const int64_t *hv, const int64_t *hl, const double *x,
                int64_t *lv, int64_t *eq, double *ywork, double *xwork,
                double *residuals);
/* Starting values from the host flash of the feed under the flash code
 * (1 P,Q; 3 P,VF; 4 T,Q; 5 T,VF; other T,P). */
void QEV_2FLINI(const int64_t *nc, const int64_t *method, const int64_t *stream,
                const int64_t *comps, const int64_t *f1, const int64_t *hf,
                const int64_t *p, const int64_t *diag, const double *pert,
                const int64_t *flash_int, const int64_t *code,
                const void *unused, const int64_t *t, const int64_t *vf,
                const int64_t *q, const int64_t *v1, const int64_t *l1,
                const int64_t *v, const int64_t *l, const int64_t *hv,
                const int64_t *hl, int64_t *lv, double *ywork, double *xwork,
                double *x);
/* Jacobian values in the order of SPR; a: the perturbation; scales: the
 * variable scale vector. */
void QEV_2FLJAC(const int64_t *nc, const int64_t *method, const int64_t *comps,
                const int64_t *f1, const int64_t *hf, const int64_t *p,
                const int64_t *diag, const double *a, const void *unused,
                const int64_t *t, const int64_t *vf, const int64_t *q,
                const int64_t *v1, const int64_t *l1, const int64_t *v,
                const int64_t *l, const int64_t *hv, const int64_t *hl,
                const double *x, const double *scales, int64_t *eq,
                int64_t *lv, int64_t *nz, double *ywork, double *xwork,
                double *values);
/* One enthalpy-flow row (NC + 2 values: flows, P, T) for phase 2 liquid,
 * other vapour; positions of the flow, P and T entries returned. */
void QEV_DENFLDX(const int64_t *nc, const int64_t *phase, const int64_t *method,
                 const int64_t *comps, const int64_t *diag, const double *a,
                 const void *unused7, const int64_t *flow1, const int64_t *ppos,
                 const int64_t *tpos, const double *x, const void *unused12,
                 int64_t *eq, int64_t *nz, const double *fallback,
                 double *scratch, double *values, int64_t *first_out,
                 int64_t *p_out, int64_t *t_out);
/* The NC K-value rows (3NC + 2 values each: F, R, K, P, T); scratch: 4NC
 * reals; the positions of row 1's F, P, T, R, K entries and the row length
 * returned. */
void QEV_DKVLDX(const int64_t *nc, const int64_t *method, const int64_t *comps,
                const int64_t *diag, const double *a, const void *unused,
                const int64_t *f1, const int64_t *r1, const int64_t *k1,
                const int64_t *ppos, const int64_t *tpos, const double *x,
                const double *scales, int64_t *eq, int64_t *nz, double *ywork,
                double *xwork, double *scratch, double *values,
                int64_t *f_out, int64_t *p_out, int64_t *t_out, int64_t *r_out,
                int64_t *k_out, int64_t *length_out);
/* Names of the local variables into records at their positions. */
void QEV_2FLXNAM(const int64_t *nc, const void *unused2, const int64_t *nw,
                 char *label, const int64_t *ids, const void *unused6,
                 const int64_t *t, const int64_t *vf, const int64_t *q,
                 const int64_t *v1, const int64_t *l1, const int64_t *v,
                 const int64_t *l, const int64_t *hv, const int64_t *hl,
                 int64_t *lv, int64_t *var_names, int64_t label_len);
/* Names of the 4NC + 9 equations into records eq+1 .. */
void QEV_2FLRNAM(const int64_t *nc, const void *unused2, const int64_t *nw,
                 char *label, const int64_t *ids, const void *unused6,
                 int64_t *eq, int64_t *eq_names, int64_t label_len);
/* XNAM then RNAM. */
void QEV_2FLNAM(const int64_t *nc, const void *unused2, const int64_t *nw,
                char *label, const int64_t *ids, const void *unused6,
                const int64_t *t, const int64_t *vf, const int64_t *q,
                const int64_t *v1, const int64_t *l1, const int64_t *v,
                const int64_t *l, const int64_t *hv, const int64_t *hl,
                int64_t *eq, int64_t *lv, int64_t *var_names,
                int64_t *eq_names, int64_t label_len);
/* Variable type of every local variable through HOST_SET_VAR_TYPE. */
void QEV_2FLXPP(const int64_t *nc, const void *unused, const int64_t *t,
                const int64_t *vf, const int64_t *q, const int64_t *v1,
                const int64_t *l1, const int64_t *v, const int64_t *l,
                const int64_t *hv, const int64_t *hl, int64_t *lv,
                int64_t *types);

/* ======================================================================== */
/* Two-phase flash: scale factors, transforms and bounds                    */
/* ======================================================================== */

/* Variable scales of the block's locals (S1 flows, PHI, slacks; S2 T; S3*S1
 * heat flows; S6 K; 1/S6 R; 1 VF). */
void QEV_2FLXSCL(const int64_t *nc, const void *unused, const int64_t *t,
                 const int64_t *vf, const int64_t *q, const int64_t *v1,
                 const int64_t *l1, const int64_t *v, const int64_t *l,
                 const int64_t *hv, const int64_t *hl, int64_t *lv,
                 double *scales);
/* Equation scales of rows eq+1 .. eq+4NC+9. */
void QEV_2FLRSCL(const int64_t *nc, const void *unused, int64_t *eq,
                 double *eq_scales);
/* Local values divided by (SCLX) or multiplied by (UNSX) their scales. */
void QEV_2FLSCLX(const int64_t *nc, const void *unused, const int64_t *t,
                 const int64_t *vf, const int64_t *q, const int64_t *v1,
                 const int64_t *l1, const int64_t *v, const int64_t *l,
                 const int64_t *hv, const int64_t *hl, int64_t *lv, double *x);
void QEV_2FLUNSX(const int64_t *nc, const void *unused, const int64_t *t,
                 const int64_t *vf, const int64_t *q, const int64_t *v1,
                 const int64_t *l1, const int64_t *v, const int64_t *l,
                 const int64_t *hv, const int64_t *hl, int64_t *lv, double *x);
/* Residuals divided by (SCLR) or multiplied by (UNSR) their row scales. */
void QEV_2FLSCLR(const int64_t *nc, const void *unused, int64_t *eq,
                 double *residuals);
void QEV_2FLUNSR(const int64_t *nc, const void *unused, int64_t *eq,
                 double *residuals);
/* Jacobian values of the scaled system: each value times its column's
 * entry of scales over its row factor. */
void QEV_2FLSCLJ(const int64_t *nc, const int64_t *f1, const int64_t *hf,
                 const int64_t *p, const void *unused, const int64_t *t,
                 const int64_t *vf, const int64_t *q, const int64_t *v1,
                 const int64_t *l1, const int64_t *v, const int64_t *l,
                 const int64_t *hv, const int64_t *hl, const double *scales,
                 int64_t *eq, int64_t *lv, int64_t *nz, double *values);
/* Upper, lower and step bounds of the block's locals from the values. */
void QEV_2FLXBND(const int64_t *nc, const void *unused2, const int64_t *f1,
                 const int64_t *hf, const void *p_unread, const int64_t *t,
                 const int64_t *vf, const int64_t *q, const int64_t *v1,
                 const int64_t *l1, const int64_t *v, const int64_t *l,
                 const int64_t *hv, const int64_t *hl, const double *x,
                 int64_t *lv, double *upper, double *lower, double *step);

/* ======================================================================== */
/* General flash (GFL)                                                      */
/* ======================================================================== */

/* A general flash block: own balance rows around a flash model that the
 * host's property-model library contributes (4n + 13 variables and
 * equations). i17..i25 are the nine variable indices: product temperature,
 * vapour fraction, duty, first vapour flow (group of n), first liquid flow
 * (group of n), total vapour flow, total liquid flow, vapour and liquid
 * enthalpy flows. x is the value vector. */

/* Dispatcher: mode 0 DIM, 1 XNAM then RNAM, 2 SPR, 3 XSCL, RSCL, INI, XBND,
 * 4 RES, 5 JAC; any other mode nothing. label_len follows (4). */
void QEV_GFLSET(const int64_t *n, const int64_t *option_record,
                const void *unused3, const int64_t *comps, const int64_t *nw,
                const char *label, const int64_t *ids, const int64_t *feed,
                const int64_t *hf, const int64_t *pressure,
                const int64_t *diag, void *setting1, void *setting2,
                const int64_t *code, const int64_t *mode,
                const int64_t *option, int64_t *i17, int64_t *i18,
                int64_t *i19, int64_t *i20, int64_t *i21, int64_t *i22,
                int64_t *i23, int64_t *i24, int64_t *i25, double *x,
                double *var_scales, int64_t *eq, int64_t *lv, int64_t *nz,
                double *y_out, double *x_out, int64_t *var_names,
                int64_t *eq_names, int64_t *rows, int64_t *cols,
                double *upper, double *lower, double *step, double *eq_scales,
                double *residuals, double *values, int64_t label_len);
/* Layout: outputs o14 |i17|, o15..o22 |i18|..|i25|, o23 b, o24..o27 b+1..b+4,
 * o28 P, o29..o33 P+1..P+5, o34 P+n+5, o35 P+n+6, o36 P+2n+6,
 * o37..o40 P+2n+7..P+2n+10, o41 P+3n+10, o42 P+3n+11, o43..o51 water-phase
 * positions (1); lv in c0, out P+4n+10. */
void QEV_GFLPNT(const int64_t *n, const int64_t *volume_flag,
                const int64_t *water_option, const int64_t *extra_option,
                const int64_t *i18, const int64_t *i19, const int64_t *i20,
                const int64_t *i21, const int64_t *i22, const int64_t *i23,
                const int64_t *i24, const int64_t *i25, const int64_t *i17,
                int64_t *o14, int64_t *o15, int64_t *o16, int64_t *o17,
                int64_t *o18, int64_t *o19, int64_t *o20, int64_t *o21,
                int64_t *o22, int64_t *o23, int64_t *o24, int64_t *o25,
                int64_t *o26, int64_t *o27, int64_t *o28, int64_t *o29,
                int64_t *o30, int64_t *o31, int64_t *o32, int64_t *o33,
                int64_t *o34, int64_t *o35, int64_t *o36, int64_t *o37,
                int64_t *o38, int64_t *o39, int64_t *o40, int64_t *o41,
                int64_t *o42, int64_t *o43, int64_t *o44, int64_t *o45,
                int64_t *o46, int64_t *o47, int64_t *o48, int64_t *o49,
                int64_t *o50, int64_t *o51, int64_t *lv);
/* Dimensions: local indices handed out; eq += 3n + 7 + library equations. */
void QEV_GFLDIM(const int64_t *n, const int64_t *comps, const int64_t *option,
                int64_t *i17, int64_t *i18, int64_t *i19, int64_t *i20,
                int64_t *i21, int64_t *i22, int64_t *i23, int64_t *i24,
                int64_t *i25, int64_t *eq, int64_t *lv, int64_t *nz);
/* Sparsity: 3n + 5 own rows (10n + 14 non-zeros), then the library's pattern
 * of rows H, V and its own rows. */
void QEV_GFLSPR(const int64_t *n, const int64_t *comps, const int64_t *feed,
                const int64_t *hf, const int64_t *pressure,
                const int64_t *option, const int64_t *i17, const int64_t *i18,
                const int64_t *i19, const int64_t *i20, const int64_t *i21,
                const int64_t *i22, const int64_t *i23, const int64_t *i24,
                const int64_t *i25, int64_t *eq, int64_t *lv, int64_t *nz,
                int64_t *rows, int64_t *cols);
/* Starting values from the host's extended flash and the library's phase
 * initialisation; writes the feed molar enthalpy too. */
void QEV_GFLINI(const int64_t *n, const int64_t *option_record,
                const void *unused3, const int64_t *comps,
                const int64_t *feed, const int64_t *hf,
                const int64_t *pressure, const int64_t *diag, void *setting1,
                void *setting2, const int64_t *code, const int64_t *option,
                const int64_t *i17, const int64_t *i18, const int64_t *i19,
                const int64_t *i20, const int64_t *i21, const int64_t *i22,
                const int64_t *i23, const int64_t *i24, const int64_t *i25,
                int64_t *lv, double *y_out, double *x_out, double *x);
/* Residuals: own rows, then the library's rows H, V and its flash rows. */
void QEV_GFLRES(const int64_t *n, const int64_t *option_record,
                const int64_t *comps, const int64_t *feed, const int64_t *hf,
                const int64_t *pressure, const int64_t *diag,
                const int64_t *option, const int64_t *i17, const int64_t *i18,
                const int64_t *i19, const int64_t *i20, const int64_t *i21,
                const int64_t *i22, const int64_t *i23, const int64_t *i24,
                const int64_t *i25, double *x, int64_t *lv, int64_t *eq,
                double *y_out, double *x_out, double *residuals);
/* Jacobian values in sparsity order: 10n + 14 own, then the library's. */
void QEV_GFLJAC(const int64_t *n, const int64_t *option_record,
                const int64_t *comps, const int64_t *feed, const int64_t *hf,
                const int64_t *pressure, const int64_t *diag,
                const double *unused8, const int64_t *option,
                const int64_t *i17, const int64_t *i18, const int64_t *i19,
                const int64_t *i20, const int64_t *i21, const int64_t *i22,
                const int64_t *i23, const int64_t *i24, const int64_t *i25,
                double *x, const double *unused20, int64_t *eq, int64_t *lv,
                int64_t *nz, const double *unused24, const double *unused25,
                double *values);
/* Names of the block's local variables (own and library ones). */
void QEV_GFLXNAM(const int64_t *n, const int64_t *comps, const int64_t *nw,
                 const char *label, const int64_t *ids, const void *unused6,
                 const int64_t *i17, const int64_t *i18, const int64_t *i19,
                 const int64_t *i20, const int64_t *i21, const int64_t *i22,
                 const int64_t *i23, const int64_t *i24, const int64_t *i25,
                 int64_t *lv, int64_t *var_names, int64_t label_len);
/* Names of all the block's equations, records eq + 1 onward. */
void QEV_GFLRNAM(const int64_t *n, const int64_t *comps, const int64_t *nw,
                 const char *label, const int64_t *ids, const void *unused6,
                 int64_t *eq, int64_t *eq_names, int64_t label_len);
/* XNAM then RNAM, for a host that calls the names directly. */
void QEV_GFLNAM(const int64_t *n, const int64_t *comps, const int64_t *nw,
                const char *label, const int64_t *ids, const void *unused6,
                const int64_t *i17, const int64_t *i18, const int64_t *i19,
                const int64_t *i20, const int64_t *i21, const int64_t *i22,
                const int64_t *i23, const int64_t *i24, const int64_t *i25,
                int64_t *eq, int64_t *lv, int64_t *var_names,
                int64_t *eq_names, int64_t label_len);
/* Library names from PLIB_FLASH_MAP: mode 0 equations (into eq_names from
 * record eq + 1), 1 variables (into records), 2 both. v1..v27 are the
 * library variable numbers; fourteen character lengths follow. */
void QEV_GFLMVD(const int64_t *n, const int64_t *option1,
                const int64_t *water_option, const int64_t *extra_option,
                const int64_t *minus1, int64_t *eq,
                const char *component_names, const char *units,
                const char *quantities6, const char *quantities5,
                const char *prod, const char *liq, const char *vap,
                const char *water_label, char *one_char, char *per_variable,
                char *var_descriptions, char *items30, char *eq_descriptions,
                const int64_t *v1, const int64_t *v2, const int64_t *v3,
                const int64_t *v4, const int64_t *v5, const int64_t *v6,
                const int64_t *v7, const int64_t *v8, const int64_t *v9,
                const int64_t *v10, const int64_t *v11, const int64_t *v12,
                const int64_t *v13, const int64_t *v14, const int64_t *v15,
                const int64_t *v16, const int64_t *v17, const int64_t *v18,
                const int64_t *v19, const int64_t *v20, const int64_t *v21,
                const int64_t *v22, const int64_t *v23, const int64_t *v24,
                const int64_t *v25, const int64_t *v26, const int64_t *v27,
                const int64_t *neq, const int64_t *nvar, int64_t *records,
                int64_t *eq_names, const int64_t *nw, const char *label,
                const int64_t *mode, int64_t l7, int64_t l8, int64_t l9,
                int64_t l10, int64_t l11, int64_t l12, int64_t l13,
                int64_t l14, int64_t l15, int64_t l16, int64_t l17,
                int64_t l18, int64_t l19, int64_t label_len);
/* Variable type codes of the block's locals, stored into types. */
void QEV_GFLVAR(const int64_t *n, const void *unused2, const int64_t *i17,
                const int64_t *i18, const int64_t *i19, const int64_t *i20,
                const int64_t *i21, const int64_t *i22, const int64_t *i23,
                const int64_t *i24, const int64_t *i25, int64_t *lv,
                int64_t *types);
/* The same codes, handed to HOST_SET_VAR_TYPE. */
void QEV_GFLXPP(const int64_t *n, const void *unused2, const int64_t *i17,
                const int64_t *i18, const int64_t *i19, const int64_t *i20,
                const int64_t *i21, const int64_t *i22, const int64_t *i23,
                const int64_t *i24, const int64_t *i25, int64_t *lv,
                int64_t *types);

/* ======================================================================== */
/* General flash: scale factors, transforms and bounds                      */
/* ======================================================================== */

/* Variable scales of the block's locals by kind (temperature S2, pressure
 * S5, molar enthalpy S3, molar flow S1, heat flow S3*S1, others 1). */
void QEV_GFLXSCL(const int64_t *n, const int64_t *option, const int64_t *i17,
                 const int64_t *i18, const int64_t *i19, const int64_t *i20,
                 const int64_t *i21, const int64_t *i22, const int64_t *i23,
                 const int64_t *i24, const int64_t *i25, int64_t *lv,
                 double *var_scales);
/* Equation scales of the 7n + 20 rows from eq + 1. */
void QEV_GFLRSCL(const int64_t *n, const int64_t *option, int64_t *eq,
                 double *eq_scales);
/* Divide (SCLX) or multiply (UNSX) the block's local values by their scales. */
void QEV_GFLSCLX(const int64_t *n, const int64_t *option, const int64_t *i17,
                 const int64_t *i18, const int64_t *i19, const int64_t *i20,
                 const int64_t *i21, const int64_t *i22, const int64_t *i23,
                 const int64_t *i24, const int64_t *i25, int64_t *lv,
                 double *x);
void QEV_GFLUNSX(const int64_t *n, const int64_t *option, const int64_t *i17,
                 const int64_t *i18, const int64_t *i19, const int64_t *i20,
                 const int64_t *i21, const int64_t *i22, const int64_t *i23,
                 const int64_t *i24, const int64_t *i25, int64_t *lv,
                 double *x);
/* Divide (SCLR) or multiply (UNSR) the block's residuals by their scales. */
void QEV_GFLSCLR(const int64_t *n, const int64_t *option, int64_t *eq,
                 double *residuals);
void QEV_GFLUNSR(const int64_t *n, const int64_t *option, int64_t *eq,
                 double *residuals);
/* Jacobian values of the scaled system: each value times its column's
 * standard scale over its row's scale. Reads only n, eq, nz and values. */
void QEV_GFLSCLJ(const int64_t *n, const int64_t *feed, const int64_t *hf,
                 const int64_t *pressure, const int64_t *option,
                 const int64_t *i17, const int64_t *i18, const int64_t *i19,
                 const int64_t *i20, const int64_t *i21, const int64_t *i22,
                 const int64_t *i23, const int64_t *i24, const int64_t *i25,
                 const double *var_scales, int64_t *eq, int64_t *lv,
                 int64_t *nz, double *values);
/* Bounds of the block's locals: upper 1e30, lower 0 for temperatures and
 * pressures else -1e30, step x + 5e29. */
void QEV_GFLXBND(const int64_t *n, const int64_t *option, const int64_t *feed,
                 const int64_t *hf, const int64_t *pressure,
                 const int64_t *i17, const int64_t *i18, const int64_t *i19,
                 const int64_t *i20, const int64_t *i21, const int64_t *i22,
                 const int64_t *i23, const int64_t *i24, const int64_t *i25,
                 const double *x, int64_t *lv, double *upper, double *lower,
                 double *step);
/* Bounds of one variable k: upper b, lower -b (sign bit inverted), step
 * x(k) + d. */
void QEV_GFLSETBND(const int64_t *k, const double *x, double *upper,
                   double *lower, double *step, const double *b,
                   const double *d);

#ifdef __cplusplus
}
#endif

#endif /* QEV_QEV_H */
