/**
 * @file qev.h
 * @brief The exported routines of libqev.so.
 *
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
 *
 * On x86-64 the two-phase Jacobian (QEV_2FLSET in Jacobian mode, QEV_DKVLDX,
 * QEV_DENFLDX) runs an AVX2 version where the processor has AVX2, chosen
 * when the library is loaded; it gives the same bits as the baseline
 * version. QEV_INSTRUCTION_SET=baseline in the environment of the process
 * that loads the library makes it run the baseline version.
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

/**
 * Dispatcher: mode 0 DIM, 1 NAM, 2 SPR, 3 RES, 4 JAC; any other mode does
 * nothing.
 *
 * @param[in] nc NC, the number of components
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] x composition values (NC), normalised before use
 * @param[in] mw_value value of the average molecular weight variable
 * @param[in] x_index index of the first composition variable (the members
 *                    follow it)
 * @param[in] mw_index index of the average molecular weight variable
 * @param[in] nw words per name record
 * @param[in] mode mode: 0 DIM, 1 NAM, 2 SPR, 3 RES, 4 JAC; any other value
 *                 does nothing
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[out] work work vector (NC reals): the normalised composition handed
 *                  to the service
 * @param[in] unused13 not read
 * @param[in] unused14 not read
 * @param[out] names name list: the record of equation eq + 1 (nw words) (mode
 *                   1)
 * @param[out] rows row list of the sparsity pattern (entries nz + 1 ..) (mode
 *                  2)
 * @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
 *                  (mode 2)
 * @param[out] residuals residual vector: the residual at position eq + 1 (mode
 *                       3)
 * @param[out] values value list: Jacobian values at positions nz + 1 .., in
 *                    the order of the sparsity (mode 4)
 */
void QEV_MWSET(const int64_t *nc, const int64_t *comps, const double *x,
               const double *mw_value, const int64_t *x_index,
               const int64_t *mw_index, const int64_t *nw, const int64_t *mode,
               int64_t *eq, int64_t *lv, int64_t *nz, double *work,
               const void *unused13, const void *unused14, int64_t *names,
               int64_t *rows, int64_t *cols, double *residuals,
               double *values);
/**
 * Dimensions: eq += 1, nz += NC + 1.
 *
 * @param[in] nc NC, the number of components
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 */
void QEV_MWDIM(const int64_t *nc, int64_t *eq, int64_t *lv, int64_t *nz);
/**
 * Equation name "<block>.BLKEQN.MOLWT" into record eq + 1 of names.
 *
 * @param[in] nc NC, the number of components
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] nw words per name record
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[in] unused7 not read
 * @param[in] unused8 not read
 * @param[out] names name list: the record of equation eq + 1 (nw words)
 */
void QEV_MWNAM(const int64_t *nc, const int64_t *comps, const int64_t *nw,
               int64_t *eq, int64_t *lv, int64_t *nz, const void *unused7,
               const void *unused8, int64_t *names);
/**
 * Sparsity: the NC composition columns, then the molecular-weight column.
 *
 * @param[in] nc NC, the number of components
 * @param[in] x_index index of the first composition variable (the members
 *                    follow it)
 * @param[in] mw_index index of the average molecular weight variable
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[out] rows row list of the sparsity pattern (entries nz + 1 ..)
 * @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
 */
void QEV_MWSPR(const int64_t *nc, const int64_t *x_index,
               const int64_t *mw_index, int64_t *eq, int64_t *lv, int64_t *nz,
               int64_t *rows, int64_t *cols);
/**
 * Residual: average molecular weight of the normalised composition minus M.
 *
 * @param[in] nc NC, the number of components
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] x composition values (NC), normalised before use
 * @param[in] mw_value value of the average molecular weight variable
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[out] work work vector (NC reals): the normalised composition handed
 *                  to the service
 * @param[out] residuals residual vector: the residual at position eq + 1
 */
void QEV_MWRES(const int64_t *nc, const int64_t *comps, const double *x,
               const double *mw_value, int64_t *eq, int64_t *lv, int64_t *nz,
               double *work, double *residuals);
/**
 * Analytic Jacobian: (MW_i - A) / S for each component, then -1.
 *
 * @param[in] nc NC, the number of components
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] x composition values (NC), normalised before use
 * @param[in] mw_value value of the average molecular weight variable
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[out] work work vector (NC reals): the normalised composition handed
 *                  to the service
 * @param[out] values value list: Jacobian values at positions nz + 1 .., in
 *                    the order of the sparsity
 */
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
/**
 * Dispatcher: mode 0 DIM, 1 NAM, 2 SPR, 3 RES, 4 JAC (the perturbation
 * handed to JAC is 0.001 * perturbation_base); any other mode nothing.
 *
 * @param[in] nc NC, the number of components
 * @param[in] phase phase flag: 2 liquid, any other value vapour
 * @param[in] method property-method selector, passed unchanged to the host's
 *                   services
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] x composition values (NC), normalised before use
 * @param[in] p pressure value
 * @param[in] t temperature value
 * @param[in] y value of the property variable
 * @param[in] x_index index of the first composition variable (the members
 *                    follow it)
 * @param[in] p_index index of the pressure variable
 * @param[in] t_index index of the temperature variable
 * @param[in] y_index index of the property variable
 * @param[in] perturbation_base perturbation base: JAC's relative step is 0.001
 *                              times this value
 * @param[in] x_scale composition perturbation scale
 * @param[in] p_scale pressure perturbation scale
 * @param[in] diag diagnostic level of the block, passed to the host's services
 *                 and to HOST_DIAG_CHECK
 * @param[in] nw words per name record
 * @param[in] mode mode: 0 DIM, 1 NAM, 2 SPR, 3 RES, 4 JAC; any other value
 *                 does nothing
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[out] work work vector (NC reals): the normalised composition handed
 *                  to the service
 * @param[in] unused_a not read
 * @param[in] unused_b not read
 * @param[out] names name list: the record of equation eq + 1 (nw words) (mode
 *                   1)
 * @param[out] rows row list of the sparsity pattern (entries nz + 1 ..) (mode
 *                  2)
 * @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
 *                  (mode 2)
 * @param[out] residuals residual vector: the residual at position eq + 1 (mode
 *                       3)
 * @param[out] values value list: Jacobian values at positions nz + 1 .., in
 *                    the order of the sparsity (mode 4)
 */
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
/**
 * Dimensions: eq += 1, nz += NC + 3.
 *
 * @param[in] nc NC, the number of components
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 */
void QEV_ENDIM(const int64_t *nc, int64_t *eq, int64_t *lv, int64_t *nz);
/**
 * Equation name of record eq + 1 (comps not read).
 *
 * @param[in] nc NC, the number of components
 * @param[in] phase phase flag: 2 liquid, any other value vapour
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] nw words per name record
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[in] unused8 not read
 * @param[in] unused9 not read
 * @param[out] names name list: the record of equation eq + 1 (nw words)
 */
void QEV_ENNAM(const int64_t *nc, const int64_t *phase, const int64_t *comps,
               const int64_t *nw, int64_t *eq, int64_t *lv, int64_t *nz,
               const void *unused8, const void *unused9, int64_t *names);
/**
 * Sparsity: composition columns, then P, T and Y.
 *
 * @param[in] nc NC, the number of components
 * @param[in] x_index index of the first composition variable (the members
 *                    follow it)
 * @param[in] p_index index of the pressure variable
 * @param[in] t_index index of the temperature variable
 * @param[in] y_index index of the property variable
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[out] rows row list of the sparsity pattern (entries nz + 1 ..)
 * @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
 */
void QEV_ENSPR(const int64_t *nc, const int64_t *x_index, const int64_t *p_index,
               const int64_t *t_index, const int64_t *y_index, int64_t *eq,
               int64_t *lv, int64_t *nz, int64_t *rows, int64_t *cols);
/**
 * Residual: property of the normalised composition (into work) minus Y.
 *
 * @param[in] nc NC, the number of components
 * @param[in] phase phase flag: 2 liquid, any other value vapour
 * @param[in] method property-method selector, passed unchanged to the host's
 *                   services
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] x composition values (NC), normalised before use
 * @param[in] p pressure value
 * @param[in] t temperature value
 * @param[in] y value of the property variable
 * @param[in] diag diagnostic level of the block, passed to the host's services
 *                 and to HOST_DIAG_CHECK
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[out] work work vector (NC reals): the normalised composition handed
 *                  to the service
 * @param[out] residuals residual vector: the residual at position eq + 1
 */
void QEV_ENRES(const int64_t *nc, const int64_t *phase, const int64_t *method,
               const int64_t *comps, const double *x, const double *p,
               const double *t, const double *y, const int64_t *diag,
               int64_t *eq, int64_t *lv, int64_t *nz, double *work,
               double *residuals);
/**
 * Jacobian by forward differences (temperature: forward difference, step scale 1000); y not read.
 *
 * @param[in] nc NC, the number of components
 * @param[in] phase phase flag: 2 liquid, any other value vapour
 * @param[in] method property-method selector, passed unchanged to the host's
 *                   services
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] x composition values (NC), normalised before use
 * @param[in] p pressure value
 * @param[in] t temperature value
 * @param[in] y value of the property variable
 * @param[in] diag diagnostic level of the block, passed to the host's services
 *                 and to HOST_DIAG_CHECK
 * @param[in] perturbation relative perturbation of the finite differences (the
 *                         dispatcher hands 0.001 times the perturbation base)
 * @param[in] x_scale composition perturbation scale
 * @param[in] p_scale pressure perturbation scale
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[out] work work vector (NC reals): the normalised composition handed
 *                  to the service
 * @param[out] values value list: Jacobian values at positions nz + 1 .., in
 *                    the order of the sparsity
 */
void QEV_ENJAC(const int64_t *nc, const int64_t *phase, const int64_t *method,
               const int64_t *comps, const double *x, const double *p,
               const double *t, const double *y, const int64_t *diag,
               const double *perturbation, const double *x_scale,
               const double *p_scale, int64_t *eq, int64_t *lv,
               int64_t *nz, double *work, double *values);

/* SM: molar entropy (HOST_*_MIX_THERMO, entropy). */
/**
 * Dispatcher: mode 0 DIM, 1 NAM, 2 SPR, 3 RES, 4 JAC (the perturbation
 * handed to JAC is 0.001 * perturbation_base); any other mode nothing.
 *
 * @param[in] nc NC, the number of components
 * @param[in] phase phase flag: 2 liquid, any other value vapour
 * @param[in] method property-method selector, passed unchanged to the host's
 *                   services
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] x composition values (NC), normalised before use
 * @param[in] p pressure value
 * @param[in] t temperature value
 * @param[in] y value of the property variable
 * @param[in] x_index index of the first composition variable (the members
 *                    follow it)
 * @param[in] p_index index of the pressure variable
 * @param[in] t_index index of the temperature variable
 * @param[in] y_index index of the property variable
 * @param[in] perturbation_base perturbation base: JAC's relative step is 0.001
 *                              times this value
 * @param[in] x_scale composition perturbation scale
 * @param[in] p_scale pressure perturbation scale
 * @param[in] diag diagnostic level of the block, passed to the host's services
 *                 and to HOST_DIAG_CHECK
 * @param[in] nw words per name record
 * @param[in] mode mode: 0 DIM, 1 NAM, 2 SPR, 3 RES, 4 JAC; any other value
 *                 does nothing
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[out] work work vector (NC reals): the normalised composition handed
 *                  to the service
 * @param[in] unused_a not read
 * @param[in] unused_b not read
 * @param[out] names name list: the record of equation eq + 1 (nw words) (mode
 *                   1)
 * @param[out] rows row list of the sparsity pattern (entries nz + 1 ..) (mode
 *                  2)
 * @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
 *                  (mode 2)
 * @param[out] residuals residual vector: the residual at position eq + 1 (mode
 *                       3)
 * @param[out] values value list: Jacobian values at positions nz + 1 .., in
 *                    the order of the sparsity (mode 4)
 */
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
/**
 * Dimensions: eq += 1, nz += NC + 3.
 *
 * @param[in] nc NC, the number of components
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 */
void QEV_SMDIM(const int64_t *nc, int64_t *eq, int64_t *lv, int64_t *nz);
/**
 * Equation name of record eq + 1 (comps not read).
 *
 * @param[in] nc NC, the number of components
 * @param[in] phase phase flag: 2 liquid, any other value vapour
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] nw words per name record
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[in] unused8 not read
 * @param[in] unused9 not read
 * @param[out] names name list: the record of equation eq + 1 (nw words)
 */
void QEV_SMNAM(const int64_t *nc, const int64_t *phase, const int64_t *comps,
               const int64_t *nw, int64_t *eq, int64_t *lv, int64_t *nz,
               const void *unused8, const void *unused9, int64_t *names);
/**
 * Sparsity: composition columns, then P, T and Y.
 *
 * @param[in] nc NC, the number of components
 * @param[in] x_index index of the first composition variable (the members
 *                    follow it)
 * @param[in] p_index index of the pressure variable
 * @param[in] t_index index of the temperature variable
 * @param[in] y_index index of the property variable
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[out] rows row list of the sparsity pattern (entries nz + 1 ..)
 * @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
 */
void QEV_SMSPR(const int64_t *nc, const int64_t *x_index, const int64_t *p_index,
               const int64_t *t_index, const int64_t *y_index, int64_t *eq,
               int64_t *lv, int64_t *nz, int64_t *rows, int64_t *cols);
/**
 * Residual: property of the normalised composition (into work) minus Y.
 *
 * @param[in] nc NC, the number of components
 * @param[in] phase phase flag: 2 liquid, any other value vapour
 * @param[in] method property-method selector, passed unchanged to the host's
 *                   services
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] x composition values (NC), normalised before use
 * @param[in] p pressure value
 * @param[in] t temperature value
 * @param[in] y value of the property variable
 * @param[in] diag diagnostic level of the block, passed to the host's services
 *                 and to HOST_DIAG_CHECK
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[out] work work vector (NC reals): the normalised composition handed
 *                  to the service
 * @param[out] residuals residual vector: the residual at position eq + 1
 */
void QEV_SMRES(const int64_t *nc, const int64_t *phase, const int64_t *method,
               const int64_t *comps, const double *x, const double *p,
               const double *t, const double *y, const int64_t *diag,
               int64_t *eq, int64_t *lv, int64_t *nz, double *work,
               double *residuals);
/**
 * Jacobian by forward differences (temperature: forward difference, step scale 1000); y not read.
 *
 * @param[in] nc NC, the number of components
 * @param[in] phase phase flag: 2 liquid, any other value vapour
 * @param[in] method property-method selector, passed unchanged to the host's
 *                   services
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] x composition values (NC), normalised before use
 * @param[in] p pressure value
 * @param[in] t temperature value
 * @param[in] y value of the property variable
 * @param[in] diag diagnostic level of the block, passed to the host's services
 *                 and to HOST_DIAG_CHECK
 * @param[in] perturbation relative perturbation of the finite differences (the
 *                         dispatcher hands 0.001 times the perturbation base)
 * @param[in] x_scale composition perturbation scale
 * @param[in] p_scale pressure perturbation scale
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[out] work work vector (NC reals): the normalised composition handed
 *                  to the service
 * @param[out] values value list: Jacobian values at positions nz + 1 .., in
 *                    the order of the sparsity
 */
void QEV_SMJAC(const int64_t *nc, const int64_t *phase, const int64_t *method,
               const int64_t *comps, const double *x, const double *p,
               const double *t, const double *y, const int64_t *diag,
               const double *perturbation, const double *x_scale,
               const double *p_scale, int64_t *eq, int64_t *lv,
               int64_t *nz, double *work, double *values);

/* VM: molar volume (HOST_*_VOLUME request 1). */
/**
 * Dispatcher: mode 0 DIM, 1 NAM, 2 SPR, 3 RES, 4 JAC (the perturbation
 * handed to JAC is 0.001 * perturbation_base); any other mode nothing.
 *
 * @param[in] nc NC, the number of components
 * @param[in] phase phase flag: 2 liquid, any other value vapour
 * @param[in] method property-method selector, passed unchanged to the host's
 *                   services
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] x composition values (NC), normalised before use
 * @param[in] p pressure value
 * @param[in] t temperature value
 * @param[in] y value of the property variable
 * @param[in] x_index index of the first composition variable (the members
 *                    follow it)
 * @param[in] p_index index of the pressure variable
 * @param[in] t_index index of the temperature variable
 * @param[in] y_index index of the property variable
 * @param[in] perturbation_base perturbation base: JAC's relative step is 0.001
 *                              times this value
 * @param[in] x_scale composition perturbation scale
 * @param[in] p_scale pressure perturbation scale
 * @param[in] diag diagnostic level of the block, passed to the host's services
 *                 and to HOST_DIAG_CHECK
 * @param[in] nw words per name record
 * @param[in] mode mode: 0 DIM, 1 NAM, 2 SPR, 3 RES, 4 JAC; any other value
 *                 does nothing
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[out] work work vector (NC reals): the normalised composition handed
 *                  to the service
 * @param[in] unused_a not read
 * @param[in] unused_b not read
 * @param[out] names name list: the record of equation eq + 1 (nw words) (mode
 *                   1)
 * @param[out] rows row list of the sparsity pattern (entries nz + 1 ..) (mode
 *                  2)
 * @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
 *                  (mode 2)
 * @param[out] residuals residual vector: the residual at position eq + 1 (mode
 *                       3)
 * @param[out] values value list: Jacobian values at positions nz + 1 .., in
 *                    the order of the sparsity (mode 4)
 */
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
/**
 * Dimensions: eq += 1, nz += NC + 3.
 *
 * @param[in] nc NC, the number of components
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 */
void QEV_VMDIM(const int64_t *nc, int64_t *eq, int64_t *lv, int64_t *nz);
/**
 * Equation name of record eq + 1 (comps not read).
 *
 * @param[in] nc NC, the number of components
 * @param[in] phase phase flag: 2 liquid, any other value vapour
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] nw words per name record
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[in] unused8 not read
 * @param[in] unused9 not read
 * @param[out] names name list: the record of equation eq + 1 (nw words)
 */
void QEV_VMNAM(const int64_t *nc, const int64_t *phase, const int64_t *comps,
               const int64_t *nw, int64_t *eq, int64_t *lv, int64_t *nz,
               const void *unused8, const void *unused9, int64_t *names);
/**
 * Sparsity: composition columns, then P, T and Y.
 *
 * @param[in] nc NC, the number of components
 * @param[in] x_index index of the first composition variable (the members
 *                    follow it)
 * @param[in] p_index index of the pressure variable
 * @param[in] t_index index of the temperature variable
 * @param[in] y_index index of the property variable
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[out] rows row list of the sparsity pattern (entries nz + 1 ..)
 * @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
 */
void QEV_VMSPR(const int64_t *nc, const int64_t *x_index, const int64_t *p_index,
               const int64_t *t_index, const int64_t *y_index, int64_t *eq,
               int64_t *lv, int64_t *nz, int64_t *rows, int64_t *cols);
/**
 * Residual: property of the normalised composition (into work) minus Y.
 *
 * @param[in] nc NC, the number of components
 * @param[in] phase phase flag: 2 liquid, any other value vapour
 * @param[in] method property-method selector, passed unchanged to the host's
 *                   services
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] x composition values (NC), normalised before use
 * @param[in] p pressure value
 * @param[in] t temperature value
 * @param[in] y value of the property variable
 * @param[in] diag diagnostic level of the block, passed to the host's services
 *                 and to HOST_DIAG_CHECK
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[out] work work vector (NC reals): the normalised composition handed
 *                  to the service
 * @param[out] residuals residual vector: the residual at position eq + 1
 */
void QEV_VMRES(const int64_t *nc, const int64_t *phase, const int64_t *method,
               const int64_t *comps, const double *x, const double *p,
               const double *t, const double *y, const int64_t *diag,
               int64_t *eq, int64_t *lv, int64_t *nz, double *work,
               double *residuals);
/**
 * Jacobian by forward differences (temperature: the service's dV/dT); y not read.
 *
 * @param[in] nc NC, the number of components
 * @param[in] phase phase flag: 2 liquid, any other value vapour
 * @param[in] method property-method selector, passed unchanged to the host's
 *                   services
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] x composition values (NC), normalised before use
 * @param[in] p pressure value
 * @param[in] t temperature value
 * @param[in] y value of the property variable
 * @param[in] diag diagnostic level of the block, passed to the host's services
 *                 and to HOST_DIAG_CHECK
 * @param[in] perturbation relative perturbation of the finite differences (the
 *                         dispatcher hands 0.001 times the perturbation base)
 * @param[in] x_scale composition perturbation scale
 * @param[in] p_scale pressure perturbation scale
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[out] work work vector (NC reals): the normalised composition handed
 *                  to the service
 * @param[out] values value list: Jacobian values at positions nz + 1 .., in
 *                    the order of the sparsity
 */
void QEV_VMJAC(const int64_t *nc, const int64_t *phase, const int64_t *method,
               const int64_t *comps, const double *x, const double *p,
               const double *t, const double *y, const int64_t *diag,
               const double *perturbation, const double *x_scale,
               const double *p_scale, int64_t *eq, int64_t *lv,
               int64_t *nz, double *work, double *values);

/* CP: molar heat capacity (dh/dT of HOST_*_ENTHALPY request 2). */
/**
 * Dispatcher: mode 0 DIM, 1 NAM, 2 SPR, 3 RES, 4 JAC (the perturbation
 * handed to JAC is 0.001 * perturbation_base); any other mode nothing.
 *
 * @param[in] nc NC, the number of components
 * @param[in] phase phase flag: 2 liquid, any other value vapour
 * @param[in] method property-method selector, passed unchanged to the host's
 *                   services
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] x composition values (NC), normalised before use
 * @param[in] p pressure value
 * @param[in] t temperature value
 * @param[in] y value of the property variable
 * @param[in] x_index index of the first composition variable (the members
 *                    follow it)
 * @param[in] p_index index of the pressure variable
 * @param[in] t_index index of the temperature variable
 * @param[in] y_index index of the property variable
 * @param[in] perturbation_base perturbation base: JAC's relative step is 0.001
 *                              times this value
 * @param[in] x_scale composition perturbation scale
 * @param[in] p_scale pressure perturbation scale
 * @param[in] t_scale temperature perturbation scale
 * @param[in] diag diagnostic level of the block, passed to the host's services
 *                 and to HOST_DIAG_CHECK
 * @param[in] nw words per name record
 * @param[in] mode mode: 0 DIM, 1 NAM, 2 SPR, 3 RES, 4 JAC; any other value
 *                 does nothing
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[out] work work vector (NC reals): the normalised composition handed
 *                  to the service
 * @param[in] unused_a not read
 * @param[in] unused_b not read
 * @param[out] names name list: the record of equation eq + 1 (nw words) (mode
 *                   1)
 * @param[out] rows row list of the sparsity pattern (entries nz + 1 ..) (mode
 *                  2)
 * @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
 *                  (mode 2)
 * @param[out] residuals residual vector: the residual at position eq + 1 (mode
 *                       3)
 * @param[out] values value list: Jacobian values at positions nz + 1 .., in
 *                    the order of the sparsity (mode 4)
 */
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
/**
 * Dimensions: eq += 1, nz += NC + 3.
 *
 * @param[in] nc NC, the number of components
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 */
void QEV_CPDIM(const int64_t *nc, int64_t *eq, int64_t *lv, int64_t *nz);
/**
 * Equation name of record eq + 1 (comps not read).
 *
 * @param[in] nc NC, the number of components
 * @param[in] phase phase flag: 2 liquid, any other value vapour
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] nw words per name record
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[in] unused8 not read
 * @param[in] unused9 not read
 * @param[out] names name list: the record of equation eq + 1 (nw words)
 */
void QEV_CPNAM(const int64_t *nc, const int64_t *phase, const int64_t *comps,
               const int64_t *nw, int64_t *eq, int64_t *lv, int64_t *nz,
               const void *unused8, const void *unused9, int64_t *names);
/**
 * Sparsity: composition columns, then P, T and Y.
 *
 * @param[in] nc NC, the number of components
 * @param[in] x_index index of the first composition variable (the members
 *                    follow it)
 * @param[in] p_index index of the pressure variable
 * @param[in] t_index index of the temperature variable
 * @param[in] y_index index of the property variable
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[out] rows row list of the sparsity pattern (entries nz + 1 ..)
 * @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
 */
void QEV_CPSPR(const int64_t *nc, const int64_t *x_index, const int64_t *p_index,
               const int64_t *t_index, const int64_t *y_index, int64_t *eq,
               int64_t *lv, int64_t *nz, int64_t *rows, int64_t *cols);
/**
 * Residual: property of the normalised composition (into work) minus Y.
 *
 * @param[in] nc NC, the number of components
 * @param[in] phase phase flag: 2 liquid, any other value vapour
 * @param[in] method property-method selector, passed unchanged to the host's
 *                   services
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] x composition values (NC), normalised before use
 * @param[in] p pressure value
 * @param[in] t temperature value
 * @param[in] y value of the property variable
 * @param[in] diag diagnostic level of the block, passed to the host's services
 *                 and to HOST_DIAG_CHECK
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[out] work work vector (NC reals): the normalised composition handed
 *                  to the service
 * @param[out] residuals residual vector: the residual at position eq + 1
 */
void QEV_CPRES(const int64_t *nc, const int64_t *phase, const int64_t *method,
               const int64_t *comps, const double *x, const double *p,
               const double *t, const double *y, const int64_t *diag,
               int64_t *eq, int64_t *lv, int64_t *nz, double *work,
               double *residuals);
/**
 * Jacobian by forward differences (temperature: forward difference, step scale t_scale); y not read.
 *
 * @param[in] nc NC, the number of components
 * @param[in] phase phase flag: 2 liquid, any other value vapour
 * @param[in] method property-method selector, passed unchanged to the host's
 *                   services
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] x composition values (NC), normalised before use
 * @param[in] p pressure value
 * @param[in] t temperature value
 * @param[in] y value of the property variable
 * @param[in] diag diagnostic level of the block, passed to the host's services
 *                 and to HOST_DIAG_CHECK
 * @param[in] perturbation relative perturbation of the finite differences (the
 *                         dispatcher hands 0.001 times the perturbation base)
 * @param[in] x_scale composition perturbation scale
 * @param[in] p_scale pressure perturbation scale
 * @param[in] t_scale temperature perturbation scale
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[out] work work vector (NC reals): the normalised composition handed
 *                  to the service
 * @param[out] values value list: Jacobian values at positions nz + 1 .., in
 *                    the order of the sparsity
 */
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

/**
 * ENC: molar enthalpy. Dimensions: eq += 1, nz += NC + 3.
 *
 * @param[in] nc NC, the number of components
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 */
void QEV_ENCDIM(const int64_t *nc, int64_t *eq, int64_t *lv, int64_t *nz);
/**
 * Sparsity: composition columns, then P, T and Y.
 *
 * @param[in] nc NC, the number of components
 * @param[in] x_index index of the first composition variable (the members
 *                    follow it)
 * @param[in] p_index index of the pressure variable
 * @param[in] t_index index of the temperature variable
 * @param[in] y_index index of the property variable
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[out] rows row list of the sparsity pattern (entries nz + 1 ..)
 * @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
 */
void QEV_ENCSPR(const int64_t *nc, const int64_t *x_index, const int64_t *p_index,
                const int64_t *t_index, const int64_t *y_index, int64_t *eq,
                int64_t *lv, int64_t *nz, int64_t *rows, int64_t *cols);
/**
 * Residual: property of |x| normalised (unless it sums to exactly 0 or 1)
 * minus Y.
 *
 * @param[in] nc NC, the number of components
 * @param[in] phase phase flag: 2 liquid, any other value vapour
 * @param[in] method property-method selector, passed unchanged to the host's
 *                   services
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] unused5 not read
 * @param[in] p pressure value
 * @param[in] t temperature value
 * @param[in] y value of the property variable
 * @param[in] diag diagnostic level of the block, passed to the host's services
 *                 and to HOST_DIAG_CHECK
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[in] x composition (NC), at the work vector's place; |x| is normalised
 * @param[out] residuals residual vector: the residual at position eq + 1
 */
void QEV_ENCRES(const int64_t *nc, const int64_t *phase, const int64_t *method,
                const int64_t *comps, const void *unused5, const double *p,
                const double *t, const double *y, const int64_t *diag,
                int64_t *eq, int64_t *lv, int64_t *nz, const double *x,
                double *residuals);
/**
 * Jacobian: composition columns in fraction space, pressure by a
 * forward difference, temperature from the service's derivative.
 *
 * @param[in] nc NC, the number of components
 * @param[in] phase phase flag: 2 liquid, any other value vapour
 * @param[in] method property-method selector, passed unchanged to the host's
 *                   services
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] unused5 not read
 * @param[in] p pressure value
 * @param[in] t temperature value
 * @param[in] unused8 not read
 * @param[in] diag diagnostic level of the block, passed to the host's services
 *                 and to HOST_DIAG_CHECK
 * @param[in] perturbation relative perturbation of the finite differences (the
 *                         dispatcher hands 0.001 times the perturbation base)
 * @param[in] unused11 not read
 * @param[in] p_scale pressure perturbation scale
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[in] x composition (NC), at the work vector's place; |x| is normalised
 * @param[out] values value list: Jacobian values at positions nz + 1 .., in
 *                    the order of the sparsity
 */
void QEV_ENCJAC(const int64_t *nc, const int64_t *phase, const int64_t *method,
                const int64_t *comps, const void *unused5, const double *p,
                const double *t, const void *unused8, const int64_t *diag,
                const double *perturbation, const void *unused11,
                const double *p_scale, int64_t *eq, int64_t *lv, int64_t *nz,
                const double *x, double *values);

/**
 * SMC: molar entropy. Dimensions: eq += 1, nz += NC + 3.
 *
 * @param[in] nc NC, the number of components
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 */
void QEV_SMCDIM(const int64_t *nc, int64_t *eq, int64_t *lv, int64_t *nz);
/**
 * Sparsity: composition columns, then P, T and Y.
 *
 * @param[in] nc NC, the number of components
 * @param[in] x_index index of the first composition variable (the members
 *                    follow it)
 * @param[in] p_index index of the pressure variable
 * @param[in] t_index index of the temperature variable
 * @param[in] y_index index of the property variable
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[out] rows row list of the sparsity pattern (entries nz + 1 ..)
 * @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
 */
void QEV_SMCSPR(const int64_t *nc, const int64_t *x_index, const int64_t *p_index,
                const int64_t *t_index, const int64_t *y_index, int64_t *eq,
                int64_t *lv, int64_t *nz, int64_t *rows, int64_t *cols);
/**
 * Residual: property of |x| normalised (unless it sums to exactly 0 or 1)
 * minus Y.
 *
 * @param[in] nc NC, the number of components
 * @param[in] phase phase flag: 2 liquid, any other value vapour
 * @param[in] method property-method selector, passed unchanged to the host's
 *                   services
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] unused5 not read
 * @param[in] p pressure value
 * @param[in] t temperature value
 * @param[in] y value of the property variable
 * @param[in] diag diagnostic level of the block, passed to the host's services
 *                 and to HOST_DIAG_CHECK
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[in] x composition (NC), at the work vector's place; |x| is normalised
 * @param[out] residuals residual vector: the residual at position eq + 1
 */
void QEV_SMCRES(const int64_t *nc, const int64_t *phase, const int64_t *method,
                const int64_t *comps, const void *unused5, const double *p,
                const double *t, const double *y, const int64_t *diag,
                int64_t *eq, int64_t *lv, int64_t *nz, const double *x,
                double *residuals);
/**
 * Jacobian: composition columns in fraction space, divided by the sum of |x|, pressure by a
 * forward difference, temperature from the service's derivative.
 *
 * @param[in] nc NC, the number of components
 * @param[in] phase phase flag: 2 liquid, any other value vapour
 * @param[in] method property-method selector, passed unchanged to the host's
 *                   services
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] unused5 not read
 * @param[in] p pressure value
 * @param[in] t temperature value
 * @param[in] unused8 not read
 * @param[in] diag diagnostic level of the block, passed to the host's services
 *                 and to HOST_DIAG_CHECK
 * @param[in] perturbation relative perturbation of the finite differences (the
 *                         dispatcher hands 0.001 times the perturbation base)
 * @param[in] unused11 not read
 * @param[in] p_scale pressure perturbation scale
 * @param[in,out] eq equation counter: the block's equation is eq + 1; advanced
 *                   by 1
 * @param[in,out] lv local-variable counter, passed through (the block owns no
 *                   variable)
 * @param[in,out] nz non-zero counter: the block's non-zeros are nz + 1 ..;
 *                   advanced by the block's count
 * @param[in] x composition (NC), at the work vector's place; |x| is normalised
 * @param[out] values value list: Jacobian values at positions nz + 1 .., in
 *                    the order of the sparsity
 */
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

/**
 * Dispatcher (42 arguments): mode 0 DIM, 1 XNAM then RNAM, 2 SPR, 3 XSCL,
 * RSCL, INI, XBND (lv restored before INI and XBND), 4 RES, 5 JAC with the
 * perturbation 0.001 * pert; any other mode does nothing. label: exactly 4
 * characters, no length argument.
 *
 * @param[in] nc NC, the number of components
 * @param[in] method property-method selector, passed unchanged to the host's
 *                   services
 * @param[in] stream stream descriptor, handed to the host's stream routines by
 *                   the initialisation
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] nw words per name record
 * @param[in] label block label, 4 characters
 * @param[in] ids component identifiers: two words of four characters (and four
 *                blanks) per component
 * @param[in] f1 index of the first feed component flow F_1 (host variables,
 *               group of NC)
 * @param[in] hf index of the feed molar enthalpy hF (host variable)
 * @param[in] p index of the pressure P (host variable)
 * @param[in] diag diagnostic level of the block, passed to the host's services
 *                 and to HOST_DIAG_CHECK
 * @param[in] pert perturbation base: the Jacobian's relative step is 0.001
 *                 times this value; the initialising flash receives it too
 * @param[in] flash_int integer handed to the initialising flash (HOST_FLASH)
 * @param[in] code flash specification code of the initialising flash (1 P and
 *                 Q, 3 P and VF, 4 T and Q, 5 T and VF, any other T and P)
 * @param[in] mode mode: 0 DIM, 1 XNAM then RNAM, 2 SPR, 3 XSCL, RSCL, INI,
 *                 XBND, 4 RES, 5 JAC; any other value does nothing
 * @param[in] unused16 not read
 * @param[in,out] t index of T (`TFLS`): positive a host variable; zero or
 *                  negative at DIM makes it the block's own (DIM writes its
 *                  negative local index)
 * @param[in,out] vf index of the vapour fraction VF (`VFRC`): positive a host
 *                   variable; zero or negative at DIM makes it the block's own
 *                   (DIM writes its negative local index)
 * @param[in,out] q index of the heat duty Q (`DUTY`): positive a host
 *                  variable; zero or negative at DIM makes it the block's own
 *                  (DIM writes its negative local index)
 * @param[in,out] v1 index of the first vapour component flow V_1 (group of
 *                   NC): positive a host variable; zero or negative at DIM
 *                   makes it the block's own (DIM writes its negative local
 *                   index)
 * @param[in,out] l1 index of the first liquid component flow L_1 (group of
 *                   NC): positive a host variable; zero or negative at DIM
 *                   makes it the block's own (DIM writes its negative local
 *                   index)
 * @param[in,out] v index of the total vapour flow V: positive a host variable;
 *                  zero or negative at DIM makes it the block's own (DIM
 *                  writes its negative local index)
 * @param[in,out] l index of the total liquid flow L: positive a host variable;
 *                  zero or negative at DIM makes it the block's own (DIM
 *                  writes its negative local index)
 * @param[in,out] hv index of the vapour enthalpy flow HV: positive a host
 *                   variable; zero or negative at DIM makes it the block's own
 *                   (DIM writes its negative local index)
 * @param[in,out] hl index of the liquid enthalpy flow HL: positive a host
 *                   variable; zero or negative at DIM makes it the block's own
 *                   (DIM writes its negative local index)
 * @param[in,out] x value vector: every variable at the magnitude of its index;
 *                  written in mode 3
 * @param[in,out] scales variable scale vector: written in mode 3, read by JAC
 * @param[in,out] eq equation counter: the block's rows are eq + 1 .. eq + 4NC
 *                   + 9; advanced by 4NC + 9
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[in,out] nz non-zero counter: the block's non-zeros follow it;
 *                   advanced by the block's count
 * @param[in,out] ywork vapour work vector (NC reals): the vapour composition
 * @param[in,out] xwork liquid work vector (NC reals): the liquid composition
 * @param[out] var_names variable name list: the record of each local at its
 *                       position (nw words each) (mode 1)
 * @param[out] eq_names equation name list: the records of the block's
 *                      equations (nw words each) (mode 1)
 * @param[out] rows row list of the sparsity pattern (entries nz + 1 ..) (mode
 *                  2)
 * @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
 *                  (mode 2)
 * @param[out] upper upper-bound vector, by variable position (mode 3)
 * @param[out] lower lower-bound vector, by variable position (mode 3)
 * @param[out] step step-bound vector, by variable position (mode 3)
 * @param[out] eq_scales equation scale vector, by equation number (mode 3)
 * @param[out] residuals residual vector: the block's residuals at its rows
 *                       (mode 4)
 * @param[out] values value list: Jacobian values at positions nz + 1 .., in
 *                    the order of the sparsity (mode 5)
 */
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
/**
 * Dimensions: indices <= 0 become local, eq += 4NC+9, lv past the internal
 * locals, nz += NC(3NC+21)+23.
 *
 * @param[in] nc NC, the number of components
 * @param[in] unused not read
 * @param[in,out] t index of T (`TFLS`): positive a host variable; zero or
 *                  negative at DIM makes it the block's own (DIM writes its
 *                  negative local index)
 * @param[in,out] vf index of the vapour fraction VF (`VFRC`): positive a host
 *                   variable; zero or negative at DIM makes it the block's own
 *                   (DIM writes its negative local index)
 * @param[in,out] q index of the heat duty Q (`DUTY`): positive a host
 *                  variable; zero or negative at DIM makes it the block's own
 *                  (DIM writes its negative local index)
 * @param[in,out] v1 index of the first vapour component flow V_1 (group of
 *                   NC): positive a host variable; zero or negative at DIM
 *                   makes it the block's own (DIM writes its negative local
 *                   index)
 * @param[in,out] l1 index of the first liquid component flow L_1 (group of
 *                   NC): positive a host variable; zero or negative at DIM
 *                   makes it the block's own (DIM writes its negative local
 *                   index)
 * @param[in,out] v index of the total vapour flow V: positive a host variable;
 *                  zero or negative at DIM makes it the block's own (DIM
 *                  writes its negative local index)
 * @param[in,out] l index of the total liquid flow L: positive a host variable;
 *                  zero or negative at DIM makes it the block's own (DIM
 *                  writes its negative local index)
 * @param[in,out] hv index of the vapour enthalpy flow HV: positive a host
 *                   variable; zero or negative at DIM makes it the block's own
 *                   (DIM writes its negative local index)
 * @param[in,out] hl index of the liquid enthalpy flow HL: positive a host
 *                   variable; zero or negative at DIM makes it the block's own
 *                   (DIM writes its negative local index)
 * @param[in,out] eq equation counter: the block's rows are eq + 1 .. eq + 4NC
 *                   + 9; advanced by 4NC + 9
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[in,out] nz non-zero counter: the block's non-zeros follow it;
 *                   advanced by the block's count
 */
void QEV_2FLDIM(const int64_t *nc, const void *unused, int64_t *t, int64_t *vf,
                int64_t *q, int64_t *v1, int64_t *l1, int64_t *v, int64_t *l,
                int64_t *hv, int64_t *hl, int64_t *eq, int64_t *lv,
                int64_t *nz);
/**
 * Sparsity: rows eq+1 .. eq+4NC+9, columns in the block's fixed order.
 *
 * @param[in] nc NC, the number of components
 * @param[in] f1 index of the first feed component flow F_1 (host variables,
 *               group of NC)
 * @param[in] hf index of the feed molar enthalpy hF (host variable)
 * @param[in] p index of the pressure P (host variable)
 * @param[in] unused not read
 * @param[in] t index of T (`TFLS`) (negative: a local position)
 * @param[in] vf index of the vapour fraction VF (`VFRC`) (negative: a local
 *               position)
 * @param[in] q index of the heat duty Q (`DUTY`) (negative: a local position)
 * @param[in] v1 index of the first vapour component flow V_1 (group of NC)
 *               (negative: a local position)
 * @param[in] l1 index of the first liquid component flow L_1 (group of NC)
 *               (negative: a local position)
 * @param[in] v index of the total vapour flow V (negative: a local position)
 * @param[in] l index of the total liquid flow L (negative: a local position)
 * @param[in] hv index of the vapour enthalpy flow HV (negative: a local
 *               position)
 * @param[in] hl index of the liquid enthalpy flow HL (negative: a local
 *               position)
 * @param[in,out] eq equation counter: the block's rows are eq + 1 .. eq + 4NC
 *                   + 9; advanced by 4NC + 9
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[in,out] nz non-zero counter: the block's non-zeros follow it;
 *                   advanced by the block's count
 * @param[out] rows row list of the sparsity pattern (entries nz + 1 ..)
 * @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
 */
void QEV_2FLSPR(const int64_t *nc, const int64_t *f1, const int64_t *hf,
                const int64_t *p, const void *unused, const int64_t *t,
                const int64_t *vf, const int64_t *q, const int64_t *v1,
                const int64_t *l1, const int64_t *v, const int64_t *l,
                const int64_t *hv, const int64_t *hl, int64_t *eq, int64_t *lv,
                int64_t *nz, int64_t *rows, int64_t *cols);
/**
 * Residuals at rows eq+1 ..; ywork, xwork: vapour and liquid work vectors.
 *
 * @param[in] nc NC, the number of components
 * @param[in] method property-method selector, passed unchanged to the host's
 *                   services
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] f1 index of the first feed component flow F_1 (host variables,
 *               group of NC)
 * @param[in] hf index of the feed molar enthalpy hF (host variable)
 * @param[in] p index of the pressure P (host variable)
 * @param[in] diag diagnostic level of the block, passed to the host's services
 *                 and to HOST_DIAG_CHECK
 * @param[in] unused not read
 * @param[in] t index of T (`TFLS`) (negative: a local position)
 * @param[in] vf index of the vapour fraction VF (`VFRC`) (negative: a local
 *               position)
 * @param[in] q index of the heat duty Q (`DUTY`) (negative: a local position)
 * @param[in] v1 index of the first vapour component flow V_1 (group of NC)
 *               (negative: a local position)
 * @param[in] l1 index of the first liquid component flow L_1 (group of NC)
 *               (negative: a local position)
 * @param[in] v index of the total vapour flow V (negative: a local position)
 * @param[in] l index of the total liquid flow L (negative: a local position)
 * @param[in] hv index of the vapour enthalpy flow HV (negative: a local
 *               position)
 * @param[in] hl index of the liquid enthalpy flow HL (negative: a local
 *               position)
 * @param[in] x value vector: every variable at the magnitude of its index
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[in,out] eq equation counter: the block's rows are eq + 1 .. eq + 4NC
 *                   + 9; advanced by 4NC + 9
 * @param[in,out] ywork vapour work vector (NC reals): the vapour composition
 * @param[in,out] xwork liquid work vector (NC reals): the liquid composition
 * @param[out] residuals residual vector: the block's residuals at its rows
 */
void QEV_2FLRES(const int64_t *nc, const int64_t *method, const int64_t *comps,
                const int64_t *f1, const int64_t *hf, const int64_t *p,
                const int64_t *diag, const void *unused, const int64_t *t,
                const int64_t *vf, const int64_t *q, const int64_t *v1,
                const int64_t *l1, const int64_t *v, const int64_t *l,
                const int64_t *hv, const int64_t *hl, const double *x,
                int64_t *lv, int64_t *eq, double *ywork, double *xwork,
                double *residuals);
/**
 * Starting values from the host flash of the feed under the flash code
 * (1 P,Q; 3 P,VF; 4 T,Q; 5 T,VF; other T,P).
 *
 * @param[in] nc NC, the number of components
 * @param[in] method property-method selector, passed unchanged to the host's
 *                   services
 * @param[in] stream stream descriptor, handed to the host's stream routines by
 *                   the initialisation
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] f1 index of the first feed component flow F_1 (host variables,
 *               group of NC)
 * @param[in] hf index of the feed molar enthalpy hF (host variable)
 * @param[in] p index of the pressure P (host variable)
 * @param[in] diag diagnostic level of the block, passed to the host's services
 *                 and to HOST_DIAG_CHECK
 * @param[in] pert perturbation base: the Jacobian's relative step is 0.001
 *                 times this value; the initialising flash receives it too
 * @param[in] flash_int integer handed to the initialising flash (HOST_FLASH)
 * @param[in] code flash specification code of the initialising flash (1 P and
 *                 Q, 3 P and VF, 4 T and Q, 5 T and VF, any other T and P)
 * @param[in] unused not read
 * @param[in] t index of T (`TFLS`) (negative: a local position)
 * @param[in] vf index of the vapour fraction VF (`VFRC`) (negative: a local
 *               position)
 * @param[in] q index of the heat duty Q (`DUTY`) (negative: a local position)
 * @param[in] v1 index of the first vapour component flow V_1 (group of NC)
 *               (negative: a local position)
 * @param[in] l1 index of the first liquid component flow L_1 (group of NC)
 *               (negative: a local position)
 * @param[in] v index of the total vapour flow V (negative: a local position)
 * @param[in] l index of the total liquid flow L (negative: a local position)
 * @param[in] hv index of the vapour enthalpy flow HV (negative: a local
 *               position)
 * @param[in] hl index of the liquid enthalpy flow HL (negative: a local
 *               position)
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[in,out] ywork vapour work vector (NC reals): the vapour composition
 * @param[in,out] xwork liquid work vector (NC reals): the liquid composition
 * @param[in,out] x value vector: starting values of the block's locals written
 */
void QEV_2FLINI(const int64_t *nc, const int64_t *method, const int64_t *stream,
                const int64_t *comps, const int64_t *f1, const int64_t *hf,
                const int64_t *p, const int64_t *diag, const double *pert,
                const int64_t *flash_int, const int64_t *code,
                const void *unused, const int64_t *t, const int64_t *vf,
                const int64_t *q, const int64_t *v1, const int64_t *l1,
                const int64_t *v, const int64_t *l, const int64_t *hv,
                const int64_t *hl, int64_t *lv, double *ywork, double *xwork,
                double *x);
/**
 * Jacobian values in the order of SPR; a: the perturbation; scales: the
 * variable scale vector.
 *
 * @param[in] nc NC, the number of components
 * @param[in] method property-method selector, passed unchanged to the host's
 *                   services
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] f1 index of the first feed component flow F_1 (host variables,
 *               group of NC)
 * @param[in] hf index of the feed molar enthalpy hF (host variable)
 * @param[in] p index of the pressure P (host variable)
 * @param[in] diag diagnostic level of the block, passed to the host's services
 *                 and to HOST_DIAG_CHECK
 * @param[in] a relative perturbation of the finite differences (0.001 times
 *              the perturbation base)
 * @param[in] unused not read
 * @param[in] t index of T (`TFLS`) (negative: a local position)
 * @param[in] vf index of the vapour fraction VF (`VFRC`) (negative: a local
 *               position)
 * @param[in] q index of the heat duty Q (`DUTY`) (negative: a local position)
 * @param[in] v1 index of the first vapour component flow V_1 (group of NC)
 *               (negative: a local position)
 * @param[in] l1 index of the first liquid component flow L_1 (group of NC)
 *               (negative: a local position)
 * @param[in] v index of the total vapour flow V (negative: a local position)
 * @param[in] l index of the total liquid flow L (negative: a local position)
 * @param[in] hv index of the vapour enthalpy flow HV (negative: a local
 *               position)
 * @param[in] hl index of the liquid enthalpy flow HL (negative: a local
 *               position)
 * @param[in] x value vector: every variable at the magnitude of its index
 * @param[in] scales variable scale vector
 * @param[in,out] eq equation counter: the block's rows are eq + 1 .. eq + 4NC
 *                   + 9; advanced by 4NC + 9
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[in,out] nz non-zero counter: the block's non-zeros follow it;
 *                   advanced by the block's count
 * @param[in,out] ywork vapour work vector (NC reals): the vapour composition
 * @param[in,out] xwork liquid work vector (NC reals): the liquid composition
 * @param[out] values value list: Jacobian values at positions nz + 1 .., in
 *                    the order of the sparsity
 */
void QEV_2FLJAC(const int64_t *nc, const int64_t *method, const int64_t *comps,
                const int64_t *f1, const int64_t *hf, const int64_t *p,
                const int64_t *diag, const double *a, const void *unused,
                const int64_t *t, const int64_t *vf, const int64_t *q,
                const int64_t *v1, const int64_t *l1, const int64_t *v,
                const int64_t *l, const int64_t *hv, const int64_t *hl,
                const double *x, const double *scales, int64_t *eq,
                int64_t *lv, int64_t *nz, double *ywork, double *xwork,
                double *values);
/**
 * One enthalpy-flow row (NC + 2 values: flows, P, T) for phase 2 liquid,
 * other vapour; positions of the flow, P and T entries returned.
 *
 * @param[in] nc NC, the number of components
 * @param[in] phase phase flag: 2 liquid, any other value vapour
 * @param[in] method property-method selector, passed unchanged to the host's
 *                   services
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] diag diagnostic level of the block, passed to the host's services
 *                 and to HOST_DIAG_CHECK
 * @param[in] a relative perturbation of the finite differences (0.001 times
 *              the perturbation base)
 * @param[in] unused7 not read
 * @param[in] flow1 position of the phase's first component flow in the value
 *                  vector
 * @param[in] ppos position of P
 * @param[in] tpos position of T
 * @param[in] x value vector: every variable at the magnitude of its index
 * @param[in] unused12 not read
 * @param[in,out] eq equation counter: the row is eq + 1; advanced by 1
 * @param[in,out] nz non-zero counter: the row's NC + 2 values go to nz + 1 ..;
 *                   advanced by NC + 2
 * @param[in] fallback fallback composition (the phase's work vector), used
 *                     when the flows sum to zero
 * @param[out] scratch scratch composition (NC reals); on return the base
 *                     composition
 * @param[out] values value list: the row's values from position nz + 1
 * @param[out] first_out position of the first flow entry written
 * @param[out] p_out position of the pressure entry
 * @param[out] t_out position of the temperature entry
 */
void QEV_DENFLDX(const int64_t *nc, const int64_t *phase, const int64_t *method,
                 const int64_t *comps, const int64_t *diag, const double *a,
                 const void *unused7, const int64_t *flow1, const int64_t *ppos,
                 const int64_t *tpos, const double *x, const void *unused12,
                 int64_t *eq, int64_t *nz, const double *fallback,
                 double *scratch, double *values, int64_t *first_out,
                 int64_t *p_out, int64_t *t_out);
/**
 * The NC K-value rows (3NC + 2 values each: F, R, K, P, T); scratch: 4NC
 * reals; the positions of row 1's F, P, T, R, K entries and the row length
 * returned.
 *
 * @param[in] nc NC, the number of components
 * @param[in] method property-method selector, passed unchanged to the host's
 *                   services
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] diag diagnostic level of the block, passed to the host's services
 *                 and to HOST_DIAG_CHECK
 * @param[in] a relative perturbation of the finite differences (0.001 times
 *              the perturbation base)
 * @param[in] unused not read
 * @param[in] f1 position of F_1
 * @param[in] r1 position of R_1
 * @param[in] k1 position of K_1
 * @param[in] ppos position of P
 * @param[in] tpos position of T
 * @param[in] x value vector: every variable at the magnitude of its index
 * @param[in] scales variable scale vector
 * @param[in,out] eq equation counter: the rows are eq + 1 .. eq + NC; advanced
 *                   by NC
 * @param[in,out] nz non-zero counter: the NC rows of 3NC + 2 values go to nz +
 *                   1 ..; advanced by NC(3NC + 2)
 * @param[in,out] ywork vapour work vector; ends holding the base composition
 * @param[in,out] xwork liquid work vector; ends holding the base composition
 * @param[out] scratch scratch area of 4NC reals
 * @param[out] values value list: the row's values from position nz + 1
 * @param[out] f_out position of row 1's first F entry (nz + 1)
 * @param[out] p_out position of row 1's P entry (nz + 3NC + 1)
 * @param[out] t_out position of row 1's T entry (nz + 3NC + 2)
 * @param[out] r_out position of row 1's first R entry (nz + NC + 1)
 * @param[out] k_out position of row 1's first K entry (nz + 2NC + 1)
 * @param[out] length_out row length 3NC + 2
 */
void QEV_DKVLDX(const int64_t *nc, const int64_t *method, const int64_t *comps,
                const int64_t *diag, const double *a, const void *unused,
                const int64_t *f1, const int64_t *r1, const int64_t *k1,
                const int64_t *ppos, const int64_t *tpos, const double *x,
                const double *scales, int64_t *eq, int64_t *nz, double *ywork,
                double *xwork, double *scratch, double *values,
                int64_t *f_out, int64_t *p_out, int64_t *t_out, int64_t *r_out,
                int64_t *k_out, int64_t *length_out);
/**
 * Names of the local variables into records at their positions.
 *
 * @param[in] nc NC, the number of components
 * @param[in] unused2 not read
 * @param[in] nw words per name record
 * @param[in] label block label, 4 characters
 * @param[in] ids component identifiers: two words of four characters (and four
 *                blanks) per component
 * @param[in] unused6 not read
 * @param[in] t index of T (`TFLS`) (negative: a local position)
 * @param[in] vf index of the vapour fraction VF (`VFRC`) (negative: a local
 *               position)
 * @param[in] q index of the heat duty Q (`DUTY`) (negative: a local position)
 * @param[in] v1 index of the first vapour component flow V_1 (group of NC)
 *               (negative: a local position)
 * @param[in] l1 index of the first liquid component flow L_1 (group of NC)
 *               (negative: a local position)
 * @param[in] v index of the total vapour flow V (negative: a local position)
 * @param[in] l index of the total liquid flow L (negative: a local position)
 * @param[in] hv index of the vapour enthalpy flow HV (negative: a local
 *               position)
 * @param[in] hl index of the liquid enthalpy flow HL (negative: a local
 *               position)
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[out] var_names variable name list: the record of each local at its
 *                       position (nw words each)
 * @param[in] label_len length of label, by value (4)
 */
void QEV_2FLXNAM(const int64_t *nc, const void *unused2, const int64_t *nw,
                 char *label, const int64_t *ids, const void *unused6,
                 const int64_t *t, const int64_t *vf, const int64_t *q,
                 const int64_t *v1, const int64_t *l1, const int64_t *v,
                 const int64_t *l, const int64_t *hv, const int64_t *hl,
                 int64_t *lv, int64_t *var_names, int64_t label_len);
/**
 * Names of the 4NC + 9 equations into records eq + 1 onward.
 *
 * @param[in] nc NC, the number of components
 * @param[in] unused2 not read
 * @param[in] nw words per name record
 * @param[in] label block label, 4 characters
 * @param[in] ids component identifiers: two words of four characters (and four
 *                blanks) per component
 * @param[in] unused6 not read
 * @param[in,out] eq equation counter: the block's rows are eq + 1 .. eq + 4NC
 *                   + 9; advanced by 4NC + 9
 * @param[out] eq_names equation name list: the records of the block's
 *                      equations (nw words each)
 * @param[in] label_len length of label, by value (4)
 */
void QEV_2FLRNAM(const int64_t *nc, const void *unused2, const int64_t *nw,
                 char *label, const int64_t *ids, const void *unused6,
                 int64_t *eq, int64_t *eq_names, int64_t label_len);
/**
 * XNAM then RNAM.
 *
 * @param[in] nc NC, the number of components
 * @param[in] unused2 not read
 * @param[in] nw words per name record
 * @param[in] label block label, 4 characters
 * @param[in] ids component identifiers: two words of four characters (and four
 *                blanks) per component
 * @param[in] unused6 not read
 * @param[in] t index of T (`TFLS`) (negative: a local position)
 * @param[in] vf index of the vapour fraction VF (`VFRC`) (negative: a local
 *               position)
 * @param[in] q index of the heat duty Q (`DUTY`) (negative: a local position)
 * @param[in] v1 index of the first vapour component flow V_1 (group of NC)
 *               (negative: a local position)
 * @param[in] l1 index of the first liquid component flow L_1 (group of NC)
 *               (negative: a local position)
 * @param[in] v index of the total vapour flow V (negative: a local position)
 * @param[in] l index of the total liquid flow L (negative: a local position)
 * @param[in] hv index of the vapour enthalpy flow HV (negative: a local
 *               position)
 * @param[in] hl index of the liquid enthalpy flow HL (negative: a local
 *               position)
 * @param[in,out] eq equation counter: the block's rows are eq + 1 .. eq + 4NC
 *                   + 9; advanced by 4NC + 9
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[out] var_names variable name list: the record of each local at its
 *                       position (nw words each)
 * @param[out] eq_names equation name list: the records of the block's
 *                      equations (nw words each)
 * @param[in] label_len length of label, by value (4)
 */
void QEV_2FLNAM(const int64_t *nc, const void *unused2, const int64_t *nw,
                char *label, const int64_t *ids, const void *unused6,
                const int64_t *t, const int64_t *vf, const int64_t *q,
                const int64_t *v1, const int64_t *l1, const int64_t *v,
                const int64_t *l, const int64_t *hv, const int64_t *hl,
                int64_t *eq, int64_t *lv, int64_t *var_names,
                int64_t *eq_names, int64_t label_len);
/**
 * Variable type of every local variable through HOST_SET_VAR_TYPE.
 *
 * @param[in] nc NC, the number of components
 * @param[in] unused not read
 * @param[in] t index of T (`TFLS`) (negative: a local position)
 * @param[in] vf index of the vapour fraction VF (`VFRC`) (negative: a local
 *               position)
 * @param[in] q index of the heat duty Q (`DUTY`) (negative: a local position)
 * @param[in] v1 index of the first vapour component flow V_1 (group of NC)
 *               (negative: a local position)
 * @param[in] l1 index of the first liquid component flow L_1 (group of NC)
 *               (negative: a local position)
 * @param[in] v index of the total vapour flow V (negative: a local position)
 * @param[in] l index of the total liquid flow L (negative: a local position)
 * @param[in] hv index of the vapour enthalpy flow HV (negative: a local
 *               position)
 * @param[in] hl index of the liquid enthalpy flow HL (negative: a local
 *               position)
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[out] types variable type vector: each element handed to
 *                   HOST_SET_VAR_TYPE with its code
 */
void QEV_2FLXPP(const int64_t *nc, const void *unused, const int64_t *t,
                const int64_t *vf, const int64_t *q, const int64_t *v1,
                const int64_t *l1, const int64_t *v, const int64_t *l,
                const int64_t *hv, const int64_t *hl, int64_t *lv,
                int64_t *types);

/* ======================================================================== */
/* Two-phase flash: scale factors, transforms and bounds                    */
/* ======================================================================== */

/**
 * Variable scales of the block's locals (S1 flows, PHI, slacks; S2 T; S3*S1
 * heat flows; S6 K; 1/S6 R; 1 VF).
 *
 * @param[in] nc NC, the number of components
 * @param[in] unused not read
 * @param[in] t index of T (`TFLS`) (negative: a local position)
 * @param[in] vf index of the vapour fraction VF (`VFRC`) (negative: a local
 *               position)
 * @param[in] q index of the heat duty Q (`DUTY`) (negative: a local position)
 * @param[in] v1 index of the first vapour component flow V_1 (group of NC)
 *               (negative: a local position)
 * @param[in] l1 index of the first liquid component flow L_1 (group of NC)
 *               (negative: a local position)
 * @param[in] v index of the total vapour flow V (negative: a local position)
 * @param[in] l index of the total liquid flow L (negative: a local position)
 * @param[in] hv index of the vapour enthalpy flow HV (negative: a local
 *               position)
 * @param[in] hl index of the liquid enthalpy flow HL (negative: a local
 *               position)
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[out] scales variable scale vector: the scales of the block's locals
 */
void QEV_2FLXSCL(const int64_t *nc, const void *unused, const int64_t *t,
                 const int64_t *vf, const int64_t *q, const int64_t *v1,
                 const int64_t *l1, const int64_t *v, const int64_t *l,
                 const int64_t *hv, const int64_t *hl, int64_t *lv,
                 double *scales);
/**
 * Equation scales of rows eq+1 .. eq+4NC+9.
 *
 * @param[in] nc NC, the number of components
 * @param[in] unused not read
 * @param[in,out] eq equation counter: the block's rows are eq + 1 .. eq + 4NC
 *                   + 9; advanced by 4NC + 9
 * @param[out] eq_scales equation scale vector, by equation number
 */
void QEV_2FLRSCL(const int64_t *nc, const void *unused, int64_t *eq,
                 double *eq_scales);
/**
 * Local values divided by (SCLX) or multiplied by (UNSX) their scales.
 *
 * @param[in] nc NC, the number of components
 * @param[in] unused not read
 * @param[in] t index of T (`TFLS`) (negative: a local position)
 * @param[in] vf index of the vapour fraction VF (`VFRC`) (negative: a local
 *               position)
 * @param[in] q index of the heat duty Q (`DUTY`) (negative: a local position)
 * @param[in] v1 index of the first vapour component flow V_1 (group of NC)
 *               (negative: a local position)
 * @param[in] l1 index of the first liquid component flow L_1 (group of NC)
 *               (negative: a local position)
 * @param[in] v index of the total vapour flow V (negative: a local position)
 * @param[in] l index of the total liquid flow L (negative: a local position)
 * @param[in] hv index of the vapour enthalpy flow HV (negative: a local
 *               position)
 * @param[in] hl index of the liquid enthalpy flow HL (negative: a local
 *               position)
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[in,out] x value vector: the block's locals are scaled in place
 */
void QEV_2FLSCLX(const int64_t *nc, const void *unused, const int64_t *t,
                 const int64_t *vf, const int64_t *q, const int64_t *v1,
                 const int64_t *l1, const int64_t *v, const int64_t *l,
                 const int64_t *hv, const int64_t *hl, int64_t *lv, double *x);
/**
 * Local values divided by (SCLX) or multiplied by (UNSX) their scales.
 *
 * @param[in] nc NC, the number of components
 * @param[in] unused not read
 * @param[in] t index of T (`TFLS`) (negative: a local position)
 * @param[in] vf index of the vapour fraction VF (`VFRC`) (negative: a local
 *               position)
 * @param[in] q index of the heat duty Q (`DUTY`) (negative: a local position)
 * @param[in] v1 index of the first vapour component flow V_1 (group of NC)
 *               (negative: a local position)
 * @param[in] l1 index of the first liquid component flow L_1 (group of NC)
 *               (negative: a local position)
 * @param[in] v index of the total vapour flow V (negative: a local position)
 * @param[in] l index of the total liquid flow L (negative: a local position)
 * @param[in] hv index of the vapour enthalpy flow HV (negative: a local
 *               position)
 * @param[in] hl index of the liquid enthalpy flow HL (negative: a local
 *               position)
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[in,out] x value vector: the block's locals are scaled in place
 */
void QEV_2FLUNSX(const int64_t *nc, const void *unused, const int64_t *t,
                 const int64_t *vf, const int64_t *q, const int64_t *v1,
                 const int64_t *l1, const int64_t *v, const int64_t *l,
                 const int64_t *hv, const int64_t *hl, int64_t *lv, double *x);
/**
 * Residuals divided by (SCLR) or multiplied by (UNSR) their row scales.
 *
 * @param[in] nc NC, the number of components
 * @param[in] unused not read
 * @param[in,out] eq equation counter: the block's rows are eq + 1 .. eq + 4NC
 *                   + 9; advanced by 4NC + 9
 * @param[in,out] residuals residual vector: the block's rows scaled in place
 */
void QEV_2FLSCLR(const int64_t *nc, const void *unused, int64_t *eq,
                 double *residuals);
/**
 * Residuals divided by (SCLR) or multiplied by (UNSR) their row scales.
 *
 * @param[in] nc NC, the number of components
 * @param[in] unused not read
 * @param[in,out] eq equation counter: the block's rows are eq + 1 .. eq + 4NC
 *                   + 9; advanced by 4NC + 9
 * @param[in,out] residuals residual vector: the block's rows scaled in place
 */
void QEV_2FLUNSR(const int64_t *nc, const void *unused, int64_t *eq,
                 double *residuals);
/**
 * Jacobian values of the scaled system: each value times its column's
 * entry of scales over its row factor.
 *
 * @param[in] nc NC, the number of components
 * @param[in] f1 index of the first feed component flow F_1 (host variables,
 *               group of NC)
 * @param[in] hf index of the feed molar enthalpy hF (host variable)
 * @param[in] p index of the pressure P (host variable)
 * @param[in] unused not read
 * @param[in] t index of T (`TFLS`) (negative: a local position)
 * @param[in] vf index of the vapour fraction VF (`VFRC`) (negative: a local
 *               position)
 * @param[in] q index of the heat duty Q (`DUTY`) (negative: a local position)
 * @param[in] v1 index of the first vapour component flow V_1 (group of NC)
 *               (negative: a local position)
 * @param[in] l1 index of the first liquid component flow L_1 (group of NC)
 *               (negative: a local position)
 * @param[in] v index of the total vapour flow V (negative: a local position)
 * @param[in] l index of the total liquid flow L (negative: a local position)
 * @param[in] hv index of the vapour enthalpy flow HV (negative: a local
 *               position)
 * @param[in] hl index of the liquid enthalpy flow HL (negative: a local
 *               position)
 * @param[in] scales variable scale vector
 * @param[in,out] eq equation counter: the block's rows are eq + 1 .. eq + 4NC
 *                   + 9; advanced by 4NC + 9
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[in,out] nz non-zero counter: the block's non-zeros follow it;
 *                   advanced by the block's count
 * @param[in,out] values value list: the block's Jacobian values scaled in
 *                       place
 */
void QEV_2FLSCLJ(const int64_t *nc, const int64_t *f1, const int64_t *hf,
                 const int64_t *p, const void *unused, const int64_t *t,
                 const int64_t *vf, const int64_t *q, const int64_t *v1,
                 const int64_t *l1, const int64_t *v, const int64_t *l,
                 const int64_t *hv, const int64_t *hl, const double *scales,
                 int64_t *eq, int64_t *lv, int64_t *nz, double *values);
/**
 * Upper, lower and step bounds of the block's locals from the values.
 *
 * @param[in] nc NC, the number of components
 * @param[in] unused2 not read
 * @param[in] f1 index of the first feed component flow F_1 (host variables,
 *               group of NC)
 * @param[in] hf index of the feed molar enthalpy hF (host variable)
 * @param[in] p_unread not read
 * @param[in] t index of T (`TFLS`) (negative: a local position)
 * @param[in] vf index of the vapour fraction VF (`VFRC`) (negative: a local
 *               position)
 * @param[in] q index of the heat duty Q (`DUTY`) (negative: a local position)
 * @param[in] v1 index of the first vapour component flow V_1 (group of NC)
 *               (negative: a local position)
 * @param[in] l1 index of the first liquid component flow L_1 (group of NC)
 *               (negative: a local position)
 * @param[in] v index of the total vapour flow V (negative: a local position)
 * @param[in] l index of the total liquid flow L (negative: a local position)
 * @param[in] hv index of the vapour enthalpy flow HV (negative: a local
 *               position)
 * @param[in] hl index of the liquid enthalpy flow HL (negative: a local
 *               position)
 * @param[in] x value vector: every variable at the magnitude of its index
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[out] upper upper-bound vector, by variable position
 * @param[out] lower lower-bound vector, by variable position
 * @param[out] step step-bound vector, by variable position
 */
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

/**
 * Dispatcher: mode 0 DIM, 1 XNAM then RNAM, 2 SPR, 3 XSCL, RSCL, INI, XBND,
 * 4 RES, 5 JAC; any other mode nothing. label_len follows (4).
 *
 * @param[in] n n, the number of components
 * @param[in] option_record property option record (word 1: the property-method
 *                          selector), handed to PLIB_BEGIN and the extended
 *                          flash
 * @param[in] unused3 not read
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] nw words per name record
 * @param[in] label block label, 4 characters
 * @param[in] ids component identifiers: two words of four characters (and four
 *                blanks) per component
 * @param[in] feed index of the first feed component flow (host variables,
 *                 group of n)
 * @param[in] hf index of the feed molar enthalpy hF (host variable)
 * @param[in] pressure index of the flash pressure (host variable)
 * @param[in] diag diagnostic level of the block, passed to the host's services
 *                 and to HOST_DIAG_CHECK
 * @param[in] setting1 first flash setting, passed unchanged to the host's
 *                     extended flash
 * @param[in] setting2 second flash setting, passed unchanged to the host's
 *                     extended flash
 * @param[in] code flash specification code of the initialising flash (1 P and
 *                 Q, 3 P and VF, 4 T and Q, 5 T and VF, any other T and P)
 * @param[in] mode mode: 0 DIM, 1 XNAM then RNAM, 2 SPR, 3 XSCL, RSCL, INI,
 *                 XBND, 4 RES, 5 JAC; any other value does nothing
 * @param[in] option option word handed to every operation; not read
 * @param[in,out] i17 index of the product temperature: positive a host
 *                    variable; zero or negative at DIM makes it the block's
 *                    own (DIM writes its negative local index)
 * @param[in,out] i18 index of the vapour fraction: positive a host variable;
 *                    zero or negative at DIM makes it the block's own (DIM
 *                    writes its negative local index)
 * @param[in,out] i19 index of the heat duty: positive a host variable; zero or
 *                    negative at DIM makes it the block's own (DIM writes its
 *                    negative local index)
 * @param[in,out] i20 index of the first vapour component flow (group of n):
 *                    positive a host variable; zero or negative at DIM makes
 *                    it the block's own (DIM writes its negative local index)
 * @param[in,out] i21 index of the first liquid component flow (group of n):
 *                    positive a host variable; zero or negative at DIM makes
 *                    it the block's own (DIM writes its negative local index)
 * @param[in,out] i22 index of the total vapour flow: positive a host variable;
 *                    zero or negative at DIM makes it the block's own (DIM
 *                    writes its negative local index)
 * @param[in,out] i23 index of the total liquid flow: positive a host variable;
 *                    zero or negative at DIM makes it the block's own (DIM
 *                    writes its negative local index)
 * @param[in,out] i24 index of the vapour enthalpy flow: positive a host
 *                    variable; zero or negative at DIM makes it the block's
 *                    own (DIM writes its negative local index)
 * @param[in,out] i25 index of the liquid enthalpy flow: positive a host
 *                    variable; zero or negative at DIM makes it the block's
 *                    own (DIM writes its negative local index)
 * @param[in,out] x value vector: every variable at the magnitude of its index;
 *                  written in mode 3
 * @param[out] var_scales variable scale vector, by variable position
 * @param[in,out] eq equation counter: the block's rows follow it; advanced by
 *                   the block's equation count
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[in,out] nz non-zero counter: the block's non-zeros follow it;
 *                   advanced by the block's count
 * @param[out] y_out vapour composition (n mole fractions)
 * @param[out] x_out liquid composition (n mole fractions)
 * @param[out] var_names variable name list: the record of each local at its
 *                       position (nw words each) (mode 1)
 * @param[out] eq_names equation name list: the records of the block's
 *                      equations (nw words each) (mode 1)
 * @param[out] rows row list of the sparsity pattern (entries nz + 1 ..) (mode
 *                  2)
 * @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
 *                  (mode 2)
 * @param[out] upper upper-bound vector, by variable position (mode 3)
 * @param[out] lower lower-bound vector, by variable position (mode 3)
 * @param[out] step step-bound vector, by variable position (mode 3)
 * @param[out] eq_scales equation scale vector, by equation number (mode 3)
 * @param[out] residuals residual vector: the block's residuals at its rows
 *                       (mode 4)
 * @param[out] values value list: Jacobian values at positions nz + 1 .., in
 *                    the order of the sparsity (mode 5)
 * @param[in] label_len length of label, by value (4)
 */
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
/**
 * Layout: outputs o14 |i17|, o15..o22 |i18|..|i25|, o23 b, o24..o27 b+1..b+4,
 * o28 P, o29..o33 P+1..P+5, o34 P+n+5, o35 P+n+6, o36 P+2n+6,
 * o37..o40 P+2n+7..P+2n+10, o41 P+3n+10, o42 P+3n+11, o43..o51 water-phase
 * positions (1); lv in c0, out P+4n+10.
 *
 * @param[in] n n, the number of components
 * @param[in] volume_flag volume-rate flag (1 in the block)
 * @param[in] water_option water option (not read)
 * @param[in] extra_option extra-variable option (0 in the block)
 * @param[in] i18 index of the vapour fraction (negative: a local position)
 * @param[in] i19 index of the heat duty (negative: a local position)
 * @param[in] i20 index of the first vapour component flow (group of n)
 *                (negative: a local position)
 * @param[in] i21 index of the first liquid component flow (group of n)
 *                (negative: a local position)
 * @param[in] i22 index of the total vapour flow (negative: a local position)
 * @param[in] i23 index of the total liquid flow (negative: a local position)
 * @param[in] i24 index of the vapour enthalpy flow (negative: a local
 *                position)
 * @param[in] i25 index of the liquid enthalpy flow (negative: a local
 *                position)
 * @param[in] i17 index of the product temperature (negative: a local position)
 * @param[out] o14 output 14 of the layout (see above)
 * @param[out] o15 output 15 of the layout (see above)
 * @param[out] o16 output 16 of the layout (see above)
 * @param[out] o17 output 17 of the layout (see above)
 * @param[out] o18 output 18 of the layout (see above)
 * @param[out] o19 output 19 of the layout (see above)
 * @param[out] o20 output 20 of the layout (see above)
 * @param[out] o21 output 21 of the layout (see above)
 * @param[out] o22 output 22 of the layout (see above)
 * @param[out] o23 output 23 of the layout (see above)
 * @param[out] o24 output 24 of the layout (see above)
 * @param[out] o25 output 25 of the layout (see above)
 * @param[out] o26 output 26 of the layout (see above)
 * @param[out] o27 output 27 of the layout (see above)
 * @param[out] o28 output 28 of the layout (see above)
 * @param[out] o29 output 29 of the layout (see above)
 * @param[out] o30 output 30 of the layout (see above)
 * @param[out] o31 output 31 of the layout (see above)
 * @param[out] o32 output 32 of the layout (see above)
 * @param[out] o33 output 33 of the layout (see above)
 * @param[out] o34 output 34 of the layout (see above)
 * @param[out] o35 output 35 of the layout (see above)
 * @param[out] o36 output 36 of the layout (see above)
 * @param[out] o37 output 37 of the layout (see above)
 * @param[out] o38 output 38 of the layout (see above)
 * @param[out] o39 output 39 of the layout (see above)
 * @param[out] o40 output 40 of the layout (see above)
 * @param[out] o41 output 41 of the layout (see above)
 * @param[out] o42 output 42 of the layout (see above)
 * @param[out] o43 output 43 of the layout (see above)
 * @param[out] o44 output 44 of the layout (see above)
 * @param[out] o45 output 45 of the layout (see above)
 * @param[out] o46 output 46 of the layout (see above)
 * @param[out] o47 output 47 of the layout (see above)
 * @param[out] o48 output 48 of the layout (see above)
 * @param[out] o49 output 49 of the layout (see above)
 * @param[out] o50 output 50 of the layout (see above)
 * @param[out] o51 output 51 of the layout (see above)
 * @param[in,out] lv local-variable counter: in c0, out the block's last local
 *                   position
 */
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
/**
 * Dimensions: local indices handed out; eq += 3n + 7 + library equations.
 *
 * @param[in] n n, the number of components
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] option option word handed to every operation; not read
 * @param[in,out] i17 index of the product temperature: positive a host
 *                    variable; zero or negative at DIM makes it the block's
 *                    own (DIM writes its negative local index)
 * @param[in,out] i18 index of the vapour fraction: positive a host variable;
 *                    zero or negative at DIM makes it the block's own (DIM
 *                    writes its negative local index)
 * @param[in,out] i19 index of the heat duty: positive a host variable; zero or
 *                    negative at DIM makes it the block's own (DIM writes its
 *                    negative local index)
 * @param[in,out] i20 index of the first vapour component flow (group of n):
 *                    positive a host variable; zero or negative at DIM makes
 *                    it the block's own (DIM writes its negative local index)
 * @param[in,out] i21 index of the first liquid component flow (group of n):
 *                    positive a host variable; zero or negative at DIM makes
 *                    it the block's own (DIM writes its negative local index)
 * @param[in,out] i22 index of the total vapour flow: positive a host variable;
 *                    zero or negative at DIM makes it the block's own (DIM
 *                    writes its negative local index)
 * @param[in,out] i23 index of the total liquid flow: positive a host variable;
 *                    zero or negative at DIM makes it the block's own (DIM
 *                    writes its negative local index)
 * @param[in,out] i24 index of the vapour enthalpy flow: positive a host
 *                    variable; zero or negative at DIM makes it the block's
 *                    own (DIM writes its negative local index)
 * @param[in,out] i25 index of the liquid enthalpy flow: positive a host
 *                    variable; zero or negative at DIM makes it the block's
 *                    own (DIM writes its negative local index)
 * @param[in,out] eq equation counter: the block's rows follow it; advanced by
 *                   the block's equation count
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[in,out] nz non-zero counter: the block's non-zeros follow it;
 *                   advanced by the block's count
 */
void QEV_GFLDIM(const int64_t *n, const int64_t *comps, const int64_t *option,
                int64_t *i17, int64_t *i18, int64_t *i19, int64_t *i20,
                int64_t *i21, int64_t *i22, int64_t *i23, int64_t *i24,
                int64_t *i25, int64_t *eq, int64_t *lv, int64_t *nz);
/**
 * Sparsity: 3n + 5 own rows (10n + 14 non-zeros), then the library's pattern
 * of rows H, V and its own rows.
 *
 * @param[in] n n, the number of components
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] feed index of the first feed component flow (host variables,
 *                 group of n)
 * @param[in] hf index of the feed molar enthalpy hF (host variable)
 * @param[in] pressure index of the flash pressure (host variable)
 * @param[in] option option word handed to every operation; not read
 * @param[in] i17 index of the product temperature (negative: a local position)
 * @param[in] i18 index of the vapour fraction (negative: a local position)
 * @param[in] i19 index of the heat duty (negative: a local position)
 * @param[in] i20 index of the first vapour component flow (group of n)
 *                (negative: a local position)
 * @param[in] i21 index of the first liquid component flow (group of n)
 *                (negative: a local position)
 * @param[in] i22 index of the total vapour flow (negative: a local position)
 * @param[in] i23 index of the total liquid flow (negative: a local position)
 * @param[in] i24 index of the vapour enthalpy flow (negative: a local
 *                position)
 * @param[in] i25 index of the liquid enthalpy flow (negative: a local
 *                position)
 * @param[in,out] eq equation counter: the block's rows follow it; advanced by
 *                   the block's equation count
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[in,out] nz non-zero counter: the block's non-zeros follow it;
 *                   advanced by the block's count
 * @param[out] rows row list of the sparsity pattern (entries nz + 1 ..)
 * @param[out] cols column list of the sparsity pattern (entries nz + 1 ..)
 */
void QEV_GFLSPR(const int64_t *n, const int64_t *comps, const int64_t *feed,
                const int64_t *hf, const int64_t *pressure,
                const int64_t *option, const int64_t *i17, const int64_t *i18,
                const int64_t *i19, const int64_t *i20, const int64_t *i21,
                const int64_t *i22, const int64_t *i23, const int64_t *i24,
                const int64_t *i25, int64_t *eq, int64_t *lv, int64_t *nz,
                int64_t *rows, int64_t *cols);
/**
 * Starting values from the host's extended flash and the library's phase
 * initialisation; writes the feed molar enthalpy too.
 *
 * @param[in] n n, the number of components
 * @param[in] option_record property option record (word 1: the property-method
 *                          selector), handed to PLIB_BEGIN and the extended
 *                          flash
 * @param[in] unused3 not read
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] feed index of the first feed component flow (host variables,
 *                 group of n)
 * @param[in] hf index of the feed molar enthalpy hF (host variable)
 * @param[in] pressure index of the flash pressure (host variable)
 * @param[in] diag diagnostic level of the block, passed to the host's services
 *                 and to HOST_DIAG_CHECK
 * @param[in] setting1 first flash setting, passed unchanged to the host's
 *                     extended flash
 * @param[in] setting2 second flash setting, passed unchanged to the host's
 *                     extended flash
 * @param[in] code flash specification code of the initialising flash (1 P and
 *                 Q, 3 P and VF, 4 T and Q, 5 T and VF, any other T and P)
 * @param[in] option option word handed to every operation; not read
 * @param[in] i17 index of the product temperature (negative: a local position)
 * @param[in] i18 index of the vapour fraction (negative: a local position)
 * @param[in] i19 index of the heat duty (negative: a local position)
 * @param[in] i20 index of the first vapour component flow (group of n)
 *                (negative: a local position)
 * @param[in] i21 index of the first liquid component flow (group of n)
 *                (negative: a local position)
 * @param[in] i22 index of the total vapour flow (negative: a local position)
 * @param[in] i23 index of the total liquid flow (negative: a local position)
 * @param[in] i24 index of the vapour enthalpy flow (negative: a local
 *                position)
 * @param[in] i25 index of the liquid enthalpy flow (negative: a local
 *                position)
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[out] y_out vapour composition (n mole fractions)
 * @param[out] x_out liquid composition (n mole fractions)
 * @param[in,out] x value vector: starting values of the block's locals written
 */
void QEV_GFLINI(const int64_t *n, const int64_t *option_record,
                const void *unused3, const int64_t *comps,
                const int64_t *feed, const int64_t *hf,
                const int64_t *pressure, const int64_t *diag, void *setting1,
                void *setting2, const int64_t *code, const int64_t *option,
                const int64_t *i17, const int64_t *i18, const int64_t *i19,
                const int64_t *i20, const int64_t *i21, const int64_t *i22,
                const int64_t *i23, const int64_t *i24, const int64_t *i25,
                int64_t *lv, double *y_out, double *x_out, double *x);
/**
 * Residuals: own rows, then the library's rows H, V and its flash rows.
 *
 * @param[in] n n, the number of components
 * @param[in] option_record property option record (word 1: the property-method
 *                          selector), handed to PLIB_BEGIN and the extended
 *                          flash
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] feed index of the first feed component flow (host variables,
 *                 group of n)
 * @param[in] hf index of the feed molar enthalpy hF (host variable)
 * @param[in] pressure index of the flash pressure (host variable)
 * @param[in] diag diagnostic level of the block, passed to the host's services
 *                 and to HOST_DIAG_CHECK
 * @param[in] option option word handed to every operation; not read
 * @param[in] i17 index of the product temperature (negative: a local position)
 * @param[in] i18 index of the vapour fraction (negative: a local position)
 * @param[in] i19 index of the heat duty (negative: a local position)
 * @param[in] i20 index of the first vapour component flow (group of n)
 *                (negative: a local position)
 * @param[in] i21 index of the first liquid component flow (group of n)
 *                (negative: a local position)
 * @param[in] i22 index of the total vapour flow (negative: a local position)
 * @param[in] i23 index of the total liquid flow (negative: a local position)
 * @param[in] i24 index of the vapour enthalpy flow (negative: a local
 *                position)
 * @param[in] i25 index of the liquid enthalpy flow (negative: a local
 *                position)
 * @param[in] x value vector: every variable at the magnitude of its index
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[in,out] eq equation counter: the block's rows follow it; advanced by
 *                   the block's equation count
 * @param[out] y_out vapour composition (n mole fractions)
 * @param[out] x_out liquid composition (n mole fractions)
 * @param[out] residuals residual vector: the block's residuals at its rows
 */
void QEV_GFLRES(const int64_t *n, const int64_t *option_record,
                const int64_t *comps, const int64_t *feed, const int64_t *hf,
                const int64_t *pressure, const int64_t *diag,
                const int64_t *option, const int64_t *i17, const int64_t *i18,
                const int64_t *i19, const int64_t *i20, const int64_t *i21,
                const int64_t *i22, const int64_t *i23, const int64_t *i24,
                const int64_t *i25, double *x, int64_t *lv, int64_t *eq,
                double *y_out, double *x_out, double *residuals);
/**
 * Jacobian values in sparsity order: 10n + 14 own, then the library's.
 *
 * @param[in] n n, the number of components
 * @param[in] option_record property option record (word 1: the property-method
 *                          selector), handed to PLIB_BEGIN and the extended
 *                          flash
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] feed index of the first feed component flow (host variables,
 *                 group of n)
 * @param[in] hf index of the feed molar enthalpy hF (host variable)
 * @param[in] pressure index of the flash pressure (host variable)
 * @param[in] diag diagnostic level of the block, passed to the host's services
 *                 and to HOST_DIAG_CHECK
 * @param[in] unused8 not read
 * @param[in] option option word handed to every operation; not read
 * @param[in] i17 index of the product temperature (negative: a local position)
 * @param[in] i18 index of the vapour fraction (negative: a local position)
 * @param[in] i19 index of the heat duty (negative: a local position)
 * @param[in] i20 index of the first vapour component flow (group of n)
 *                (negative: a local position)
 * @param[in] i21 index of the first liquid component flow (group of n)
 *                (negative: a local position)
 * @param[in] i22 index of the total vapour flow (negative: a local position)
 * @param[in] i23 index of the total liquid flow (negative: a local position)
 * @param[in] i24 index of the vapour enthalpy flow (negative: a local
 *                position)
 * @param[in] i25 index of the liquid enthalpy flow (negative: a local
 *                position)
 * @param[in] x value vector: every variable at the magnitude of its index
 * @param[in] unused20 not read
 * @param[in,out] eq equation counter: the block's rows follow it; advanced by
 *                   the block's equation count
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[in,out] nz non-zero counter: the block's non-zeros follow it;
 *                   advanced by the block's count
 * @param[in] unused24 not read
 * @param[in] unused25 not read
 * @param[out] values value list: Jacobian values at positions nz + 1 .., in
 *                    the order of the sparsity
 */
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
/**
 * Names of the block's local variables (own and library ones).
 *
 * @param[in] n n, the number of components
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] nw words per name record
 * @param[in] label block label, 4 characters
 * @param[in] ids component identifiers: two words of four characters (and four
 *                blanks) per component
 * @param[in] unused6 not read
 * @param[in] i17 index of the product temperature (negative: a local position)
 * @param[in] i18 index of the vapour fraction (negative: a local position)
 * @param[in] i19 index of the heat duty (negative: a local position)
 * @param[in] i20 index of the first vapour component flow (group of n)
 *                (negative: a local position)
 * @param[in] i21 index of the first liquid component flow (group of n)
 *                (negative: a local position)
 * @param[in] i22 index of the total vapour flow (negative: a local position)
 * @param[in] i23 index of the total liquid flow (negative: a local position)
 * @param[in] i24 index of the vapour enthalpy flow (negative: a local
 *                position)
 * @param[in] i25 index of the liquid enthalpy flow (negative: a local
 *                position)
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[out] var_names variable name list: the record of each local at its
 *                       position (nw words each)
 * @param[in] label_len length of label, by value (4)
 */
void QEV_GFLXNAM(const int64_t *n, const int64_t *comps, const int64_t *nw,
                 const char *label, const int64_t *ids, const void *unused6,
                 const int64_t *i17, const int64_t *i18, const int64_t *i19,
                 const int64_t *i20, const int64_t *i21, const int64_t *i22,
                 const int64_t *i23, const int64_t *i24, const int64_t *i25,
                 int64_t *lv, int64_t *var_names, int64_t label_len);
/**
 * Names of all the block's equations, records eq + 1 onward.
 *
 * @param[in] n n, the number of components
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] nw words per name record
 * @param[in] label block label, 4 characters
 * @param[in] ids component identifiers: two words of four characters (and four
 *                blanks) per component
 * @param[in] unused6 not read
 * @param[in,out] eq equation counter: the block's rows follow it; advanced by
 *                   the block's equation count
 * @param[out] eq_names equation name list: the records of the block's
 *                      equations (nw words each)
 * @param[in] label_len length of label, by value (4)
 */
void QEV_GFLRNAM(const int64_t *n, const int64_t *comps, const int64_t *nw,
                 const char *label, const int64_t *ids, const void *unused6,
                 int64_t *eq, int64_t *eq_names, int64_t label_len);
/**
 * XNAM then RNAM, for a host that calls the names directly.
 *
 * @param[in] n n, the number of components
 * @param[in] comps component index list: the host's component numbers (NC)
 * @param[in] nw words per name record
 * @param[in] label block label, 4 characters
 * @param[in] ids component identifiers: two words of four characters (and four
 *                blanks) per component
 * @param[in] unused6 not read
 * @param[in] i17 index of the product temperature (negative: a local position)
 * @param[in] i18 index of the vapour fraction (negative: a local position)
 * @param[in] i19 index of the heat duty (negative: a local position)
 * @param[in] i20 index of the first vapour component flow (group of n)
 *                (negative: a local position)
 * @param[in] i21 index of the first liquid component flow (group of n)
 *                (negative: a local position)
 * @param[in] i22 index of the total vapour flow (negative: a local position)
 * @param[in] i23 index of the total liquid flow (negative: a local position)
 * @param[in] i24 index of the vapour enthalpy flow (negative: a local
 *                position)
 * @param[in] i25 index of the liquid enthalpy flow (negative: a local
 *                position)
 * @param[in,out] eq equation counter: the block's rows follow it; advanced by
 *                   the block's equation count
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[out] var_names variable name list: the record of each local at its
 *                       position (nw words each)
 * @param[out] eq_names equation name list: the records of the block's
 *                      equations (nw words each)
 * @param[in] label_len length of label, by value (4)
 */
void QEV_GFLNAM(const int64_t *n, const int64_t *comps, const int64_t *nw,
                const char *label, const int64_t *ids, const void *unused6,
                const int64_t *i17, const int64_t *i18, const int64_t *i19,
                const int64_t *i20, const int64_t *i21, const int64_t *i22,
                const int64_t *i23, const int64_t *i24, const int64_t *i25,
                int64_t *eq, int64_t *lv, int64_t *var_names,
                int64_t *eq_names, int64_t label_len);
/**
 * Library names from PLIB_FLASH_MAP: mode 0 equations (into eq_names from
 * record eq + 1), 1 variables (into records), 2 both. v1..v27 are the
 * library variable numbers; fourteen character lengths follow.
 *
 * @param[in] n n, the number of components
 * @param[in] option1 first option (0)
 * @param[in] water_option water option
 * @param[in] extra_option extra-variable option
 * @param[in] minus1 the value -1
 * @param[in,out] eq equation counter (mode 0: the library's rows follow it)
 * @param[in] component_names component name list (12 characters each)
 * @param[in] units units table
 * @param[in] quantities6 the six quantities
 * @param[in] quantities5 the five quantities
 * @param[in] prod "prod"
 * @param[in] liq "liq"
 * @param[in] vap "vap"
 * @param[in] water_label water label
 * @param[out] one_char a one-character cell
 * @param[out] per_variable the per-variable characters
 * @param[out] var_descriptions variable descriptions from the library (65
 *                              characters each)
 * @param[out] items30 the 30-character items
 * @param[out] eq_descriptions equation descriptions from the library (65
 *                             characters each)
 * @param[in] v1 library variable number 1 (its position)
 * @param[in] v2 library variable number 2 (its position)
 * @param[in] v3 library variable number 3 (its position)
 * @param[in] v4 library variable number 4 (its position)
 * @param[in] v5 library variable number 5 (its position)
 * @param[in] v6 library variable number 6 (its position)
 * @param[in] v7 library variable number 7 (its position)
 * @param[in] v8 library variable number 8 (its position)
 * @param[in] v9 library variable number 9 (its position)
 * @param[in] v10 library variable number 10 (its position)
 * @param[in] v11 library variable number 11 (its position)
 * @param[in] v12 library variable number 12 (its position)
 * @param[in] v13 library variable number 13 (its position)
 * @param[in] v14 library variable number 14 (its position)
 * @param[in] v15 library variable number 15 (its position)
 * @param[in] v16 library variable number 16 (its position)
 * @param[in] v17 library variable number 17 (its position)
 * @param[in] v18 library variable number 18 (its position)
 * @param[in] v19 library variable number 19 (its position)
 * @param[in] v20 library variable number 20 (its position)
 * @param[in] v21 library variable number 21 (its position)
 * @param[in] v22 library variable number 22 (its position)
 * @param[in] v23 library variable number 23 (its position)
 * @param[in] v24 library variable number 24 (its position)
 * @param[in] v25 library variable number 25 (its position)
 * @param[in] v26 library variable number 26 (its position)
 * @param[in] v27 library variable number 27 (its position)
 * @param[in] neq the library's equation count
 * @param[in] nvar the library's variable count
 * @param[out] records library name records (mode 1, 2): record j names library
 *                     variable j
 * @param[out] eq_names equation name list (mode 0, 2): the library's equations
 *                      from record eq + 1
 * @param[in] nw words per name record
 * @param[in] label block label, 4 characters
 * @param[in] mode 0 equation names, 1 variable names, 2 both
 * @param[in] l7 length of the character argument it follows in order, by value
 * @param[in] l8 length of the character argument it follows in order, by value
 * @param[in] l9 length of the character argument it follows in order, by value
 * @param[in] l10 length of the character argument it follows in order, by
 *                value
 * @param[in] l11 length of the character argument it follows in order, by
 *                value
 * @param[in] l12 length of the character argument it follows in order, by
 *                value
 * @param[in] l13 length of the character argument it follows in order, by
 *                value
 * @param[in] l14 length of the character argument it follows in order, by
 *                value
 * @param[in] l15 length of the character argument it follows in order, by
 *                value
 * @param[in] l16 length of the character argument it follows in order, by
 *                value
 * @param[in] l17 length of the character argument it follows in order, by
 *                value
 * @param[in] l18 length of the character argument it follows in order, by
 *                value
 * @param[in] l19 length of the character argument it follows in order, by
 *                value
 * @param[in] label_len length of label, by value (4)
 */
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
/**
 * Variable type codes of the block's locals, stored into types.
 *
 * @param[in] n n, the number of components
 * @param[in] unused2 not read
 * @param[in] i17 index of the product temperature (negative: a local position)
 * @param[in] i18 index of the vapour fraction (negative: a local position)
 * @param[in] i19 index of the heat duty (negative: a local position)
 * @param[in] i20 index of the first vapour component flow (group of n)
 *                (negative: a local position)
 * @param[in] i21 index of the first liquid component flow (group of n)
 *                (negative: a local position)
 * @param[in] i22 index of the total vapour flow (negative: a local position)
 * @param[in] i23 index of the total liquid flow (negative: a local position)
 * @param[in] i24 index of the vapour enthalpy flow (negative: a local
 *                position)
 * @param[in] i25 index of the liquid enthalpy flow (negative: a local
 *                position)
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[out] types variable type vector: the codes stored at the locals'
 *                   positions
 */
void QEV_GFLVAR(const int64_t *n, const void *unused2, const int64_t *i17,
                const int64_t *i18, const int64_t *i19, const int64_t *i20,
                const int64_t *i21, const int64_t *i22, const int64_t *i23,
                const int64_t *i24, const int64_t *i25, int64_t *lv,
                int64_t *types);
/**
 * The same codes, handed to HOST_SET_VAR_TYPE.
 *
 * @param[in] n n, the number of components
 * @param[in] unused2 not read
 * @param[in] i17 index of the product temperature (negative: a local position)
 * @param[in] i18 index of the vapour fraction (negative: a local position)
 * @param[in] i19 index of the heat duty (negative: a local position)
 * @param[in] i20 index of the first vapour component flow (group of n)
 *                (negative: a local position)
 * @param[in] i21 index of the first liquid component flow (group of n)
 *                (negative: a local position)
 * @param[in] i22 index of the total vapour flow (negative: a local position)
 * @param[in] i23 index of the total liquid flow (negative: a local position)
 * @param[in] i24 index of the vapour enthalpy flow (negative: a local
 *                position)
 * @param[in] i25 index of the liquid enthalpy flow (negative: a local
 *                position)
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[out] types variable type vector: each element handed to
 *                   HOST_SET_VAR_TYPE with its code
 */
void QEV_GFLXPP(const int64_t *n, const void *unused2, const int64_t *i17,
                const int64_t *i18, const int64_t *i19, const int64_t *i20,
                const int64_t *i21, const int64_t *i22, const int64_t *i23,
                const int64_t *i24, const int64_t *i25, int64_t *lv,
                int64_t *types);

/* ======================================================================== */
/* General flash: scale factors, transforms and bounds                      */
/* ======================================================================== */

/**
 * Variable scales of the block's locals by kind (temperature S2, pressure
 * S5, molar enthalpy S3, molar flow S1, heat flow S3*S1, others 1).
 *
 * @param[in] n n, the number of components
 * @param[in] option option word handed to every operation; not read
 * @param[in] i17 index of the product temperature (negative: a local position)
 * @param[in] i18 index of the vapour fraction (negative: a local position)
 * @param[in] i19 index of the heat duty (negative: a local position)
 * @param[in] i20 index of the first vapour component flow (group of n)
 *                (negative: a local position)
 * @param[in] i21 index of the first liquid component flow (group of n)
 *                (negative: a local position)
 * @param[in] i22 index of the total vapour flow (negative: a local position)
 * @param[in] i23 index of the total liquid flow (negative: a local position)
 * @param[in] i24 index of the vapour enthalpy flow (negative: a local
 *                position)
 * @param[in] i25 index of the liquid enthalpy flow (negative: a local
 *                position)
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[out] var_scales variable scale vector, by variable position
 */
void QEV_GFLXSCL(const int64_t *n, const int64_t *option, const int64_t *i17,
                 const int64_t *i18, const int64_t *i19, const int64_t *i20,
                 const int64_t *i21, const int64_t *i22, const int64_t *i23,
                 const int64_t *i24, const int64_t *i25, int64_t *lv,
                 double *var_scales);
/**
 * Equation scales of the 7n + 20 rows from eq + 1.
 *
 * @param[in] n n, the number of components
 * @param[in] option option word handed to every operation; not read
 * @param[in,out] eq equation counter: the block's rows follow it; advanced by
 *                   the block's equation count
 * @param[out] eq_scales equation scale vector, by equation number
 */
void QEV_GFLRSCL(const int64_t *n, const int64_t *option, int64_t *eq,
                 double *eq_scales);
/**
 * Divide (SCLX) or multiply (UNSX) the block's local values by their scales.
 *
 * @param[in] n n, the number of components
 * @param[in] option option word handed to every operation; not read
 * @param[in] i17 index of the product temperature (negative: a local position)
 * @param[in] i18 index of the vapour fraction (negative: a local position)
 * @param[in] i19 index of the heat duty (negative: a local position)
 * @param[in] i20 index of the first vapour component flow (group of n)
 *                (negative: a local position)
 * @param[in] i21 index of the first liquid component flow (group of n)
 *                (negative: a local position)
 * @param[in] i22 index of the total vapour flow (negative: a local position)
 * @param[in] i23 index of the total liquid flow (negative: a local position)
 * @param[in] i24 index of the vapour enthalpy flow (negative: a local
 *                position)
 * @param[in] i25 index of the liquid enthalpy flow (negative: a local
 *                position)
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[in,out] x value vector: the block's locals are scaled in place
 */
void QEV_GFLSCLX(const int64_t *n, const int64_t *option, const int64_t *i17,
                 const int64_t *i18, const int64_t *i19, const int64_t *i20,
                 const int64_t *i21, const int64_t *i22, const int64_t *i23,
                 const int64_t *i24, const int64_t *i25, int64_t *lv,
                 double *x);
/**
 * Divide (SCLX) or multiply (UNSX) the block's local values by their scales.
 *
 * @param[in] n n, the number of components
 * @param[in] option option word handed to every operation; not read
 * @param[in] i17 index of the product temperature (negative: a local position)
 * @param[in] i18 index of the vapour fraction (negative: a local position)
 * @param[in] i19 index of the heat duty (negative: a local position)
 * @param[in] i20 index of the first vapour component flow (group of n)
 *                (negative: a local position)
 * @param[in] i21 index of the first liquid component flow (group of n)
 *                (negative: a local position)
 * @param[in] i22 index of the total vapour flow (negative: a local position)
 * @param[in] i23 index of the total liquid flow (negative: a local position)
 * @param[in] i24 index of the vapour enthalpy flow (negative: a local
 *                position)
 * @param[in] i25 index of the liquid enthalpy flow (negative: a local
 *                position)
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[in,out] x value vector: the block's locals are scaled in place
 */
void QEV_GFLUNSX(const int64_t *n, const int64_t *option, const int64_t *i17,
                 const int64_t *i18, const int64_t *i19, const int64_t *i20,
                 const int64_t *i21, const int64_t *i22, const int64_t *i23,
                 const int64_t *i24, const int64_t *i25, int64_t *lv,
                 double *x);
/**
 * Divide (SCLR) or multiply (UNSR) the block's residuals by their scales.
 *
 * @param[in] n n, the number of components
 * @param[in] option option word handed to every operation; not read
 * @param[in,out] eq equation counter: the block's rows follow it; advanced by
 *                   the block's equation count
 * @param[in,out] residuals residual vector: the block's rows scaled in place
 */
void QEV_GFLSCLR(const int64_t *n, const int64_t *option, int64_t *eq,
                 double *residuals);
/**
 * Divide (SCLR) or multiply (UNSR) the block's residuals by their scales.
 *
 * @param[in] n n, the number of components
 * @param[in] option option word handed to every operation; not read
 * @param[in,out] eq equation counter: the block's rows follow it; advanced by
 *                   the block's equation count
 * @param[in,out] residuals residual vector: the block's rows scaled in place
 */
void QEV_GFLUNSR(const int64_t *n, const int64_t *option, int64_t *eq,
                 double *residuals);
/**
 * Jacobian values of the scaled system: each value times its column's
 * standard scale over its row's scale. Reads only n, eq, nz and values.
 *
 * @param[in] n n, the number of components
 * @param[in] feed index of the first feed component flow (host variables,
 *                 group of n)
 * @param[in] hf index of the feed molar enthalpy hF (host variable)
 * @param[in] pressure index of the flash pressure (host variable)
 * @param[in] option option word handed to every operation; not read
 * @param[in] i17 index of the product temperature (negative: a local position)
 * @param[in] i18 index of the vapour fraction (negative: a local position)
 * @param[in] i19 index of the heat duty (negative: a local position)
 * @param[in] i20 index of the first vapour component flow (group of n)
 *                (negative: a local position)
 * @param[in] i21 index of the first liquid component flow (group of n)
 *                (negative: a local position)
 * @param[in] i22 index of the total vapour flow (negative: a local position)
 * @param[in] i23 index of the total liquid flow (negative: a local position)
 * @param[in] i24 index of the vapour enthalpy flow (negative: a local
 *                position)
 * @param[in] i25 index of the liquid enthalpy flow (negative: a local
 *                position)
 * @param[out] var_scales variable scale vector, by variable position
 * @param[in,out] eq equation counter: the block's rows follow it; advanced by
 *                   the block's equation count
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[in,out] nz non-zero counter: the block's non-zeros follow it;
 *                   advanced by the block's count
 * @param[in,out] values value list: the block's Jacobian values scaled in
 *                       place
 */
void QEV_GFLSCLJ(const int64_t *n, const int64_t *feed, const int64_t *hf,
                 const int64_t *pressure, const int64_t *option,
                 const int64_t *i17, const int64_t *i18, const int64_t *i19,
                 const int64_t *i20, const int64_t *i21, const int64_t *i22,
                 const int64_t *i23, const int64_t *i24, const int64_t *i25,
                 const double *var_scales, int64_t *eq, int64_t *lv,
                 int64_t *nz, double *values);
/**
 * Bounds of the block's locals: upper 1e30, lower 0 for temperatures and
 * pressures else -1e30, step x + 5e29.
 *
 * @param[in] n n, the number of components
 * @param[in] option option word handed to every operation; not read
 * @param[in] feed index of the first feed component flow (host variables,
 *                 group of n)
 * @param[in] hf index of the feed molar enthalpy hF (host variable)
 * @param[in] pressure index of the flash pressure (host variable)
 * @param[in] i17 index of the product temperature (negative: a local position)
 * @param[in] i18 index of the vapour fraction (negative: a local position)
 * @param[in] i19 index of the heat duty (negative: a local position)
 * @param[in] i20 index of the first vapour component flow (group of n)
 *                (negative: a local position)
 * @param[in] i21 index of the first liquid component flow (group of n)
 *                (negative: a local position)
 * @param[in] i22 index of the total vapour flow (negative: a local position)
 * @param[in] i23 index of the total liquid flow (negative: a local position)
 * @param[in] i24 index of the vapour enthalpy flow (negative: a local
 *                position)
 * @param[in] i25 index of the liquid enthalpy flow (negative: a local
 *                position)
 * @param[in] x value vector: every variable at the magnitude of its index
 * @param[in,out] lv local-variable counter: the layout is computed from it;
 *                   left after the block's last local
 * @param[out] upper upper-bound vector, by variable position
 * @param[out] lower lower-bound vector, by variable position
 * @param[out] step step-bound vector, by variable position
 */
void QEV_GFLXBND(const int64_t *n, const int64_t *option, const int64_t *feed,
                 const int64_t *hf, const int64_t *pressure,
                 const int64_t *i17, const int64_t *i18, const int64_t *i19,
                 const int64_t *i20, const int64_t *i21, const int64_t *i22,
                 const int64_t *i23, const int64_t *i24, const int64_t *i25,
                 const double *x, int64_t *lv, double *upper, double *lower,
                 double *step);
/**
 * Bounds of one variable k: upper b, lower -b (sign bit inverted), step
 * x(k) + d.
 *
 * @param[in] k variable position k
 * @param[in] x value vector
 * @param[out] upper upper-bound vector: b at position k
 * @param[out] lower lower-bound vector: -b (sign bit inverted) at position k
 * @param[out] step step-bound vector: x(k) + d at position k
 * @param[in] b bound b
 * @param[in] d offset d of the step bound
 */
void QEV_GFLSETBND(const int64_t *k, const double *x, double *upper,
                   double *lower, double *step, const double *b,
                   const double *d);

#ifdef __cplusplus
}
#endif

#endif /* QEV_QEV_H */
