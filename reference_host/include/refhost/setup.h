/**
 * @file setup.h
 * @brief Setting up the reference host from C or Fortran.
 *
 * refhost/setup.h: setting up the reference host from C or Fortran.
 *
 * The reference host (libqev_refhost.so) defines every service and shared-data
 * item of qev/host_services.h. These routines choose what its property
 * services answer: components from the bundled table or of the host's own,
 * binary interaction parameters, constant K-values, and the property backend
 * in force (the real thermodynamics, or the scripted backend the tests use).
 *
 * Conventions, as for the library's routines: every argument by address,
 * integers int64_t, reals double; a character argument is char* and its
 * length follows all declared arguments as an int64_t passed by value. A
 * text is read up to its length, or up to a NUL before it, and trailing
 * blanks are ignored, so a Fortran host passes len(text) and a C host may
 * pass -1 for a NUL-terminated string. A text written by a routine is
 * blank-padded to its length, like a Fortran character variable.
 *
 * A typical set-up:
 *
 *   REFHOST_RESET();
 *   int64_t c1 = REFHOST_COMPONENT("METHANE", -1);   // host number, 0: absent
 *   ...
 *   REFHOST_USE_THERMO();                            // after every definition
 *
 * and the blocks are then called with the property-method selector of the
 * model (REFHOST_PENG_ROBINSON, ...) and the host component numbers.
 *
 * Like the library, the reference host serves one thread.
 */
#ifndef QEV_REFHOST_SETUP_H
#define QEV_REFHOST_SETUP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Property-method selectors of the four models (the blocks' method
 * argument): ideal (Raoult's law, Lee-Kesler vapour pressures, ideal gas),
 * Wilson K-values, Peng-Robinson with kij, and K-values set by the host. */
#define REFHOST_IDEAL 1
#define REFHOST_WILSON 2
#define REFHOST_PENG_ROBINSON 3
#define REFHOST_CONSTANT_K 4

/** Every shared-data item back to its start-up value, the arenas and the
 * diagnostic records emptied; components of the host's own, kij and constant
 * K-values forgotten (the bundled table stays); the scripted backend in force
 * and diagnostic messages printed on standard error, as at start-up. */
void REFHOST_RESET(void);

/** The selector of a model named "ideal", "wilson", "peng-robinson" or
 * "constant-k" (case ignored); 0 for any other name. */
int64_t REFHOST_MODEL(const char *name, int64_t name_len);

/** The host component number of a component in the table (bundled or
 * defined), found by its identifier (case ignored); 0 when absent. */
int64_t REFHOST_COMPONENT(const char *id, int64_t id_len);

/** Number of components in the table (bundled first, then defined ones). */
int64_t REFHOST_COMPONENT_COUNT(void);

/** Whether the bundled table was read whole: 0 when it was, 1 when not; then
 * message (message_len characters, blank-padded) says why and where it
 * looked. The table is share/qev/data/components.csv of the tree that holds
 * the library, or the folder the environment variable QEV_DATA_DIR names. */
int64_t REFHOST_TABLE_STATUS(char *message, int64_t message_len);

/** Defines a component of the host's own after those in the table and
 * returns its host number. mw kg/kmol, tc K, pc Pa, omega the acentric
 * factor; cp: the five coefficients of the ideal-gas heat capacity,
 * Cp/R = cp1 + cp2 T + cp3 T^2 + cp4 T^3 + cp5 T^4 between 50 and 1000 K,
 * or a null pointer for Cp/R = 4 at every temperature. Refused (returns 0,
 * and why, why_len characters blank-padded, says why) when the identifier is
 * empty or already in the table, mw, tc or pc is not positive and finite, or
 * omega is not finite. */
int64_t REFHOST_DEFINE_COMPONENT(const char *id, const double *mw,
                                 const double *tc, const double *pc,
                                 const double *omega, const double *cp,
                                 char *why, int64_t id_len, int64_t why_len);

/** Peng-Robinson binary interaction parameter of host components i and j
 * (symmetric; 0 unless set; kii stays 0). */
void REFHOST_SET_KIJ(const int64_t *i, const int64_t *j, const double *kij);

/** K-value of host component c under the constant-K model (default 1). */
void REFHOST_SET_CONSTANT_K(const int64_t *c, const double *k);

/** Puts the real thermodynamics in force: publishes the molecular weight of
 * every component in the table where the blocks read it (HOST_PARAM_STORE)
 * and serves the property services, HOST_FLASH and HOST_FLASH_EXT with the
 * models above. Call it after the last definition. */
void REFHOST_USE_THERMO(void);

/** Puts the scripted backend in force (every service answers 0; for tests). */
void REFHOST_USE_SCRIPTED(void);

#ifdef __cplusplus
}
#endif

#endif /* QEV_REFHOST_SETUP_H */
