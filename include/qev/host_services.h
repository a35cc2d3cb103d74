/**
 * @file host_services.h
 * @brief Everything a host must provide for libqev.so.
 *
 * host_services.h: everything a host must provide for libqev.so.
 *
 * The library computes no physical property itself. It calls the services
 * declared here and reads or writes the shared-data items declared here. A
 * host defines every one of them with C linkage (the reference host in
 * reference_host/ is one such host).
 *
 * Conventions (the same as qev.h):
 *   - every argument by address; integers int64_t, reals double; arrays are
 *     1-based in the documentation and plain pointers in C;
 *   - a character argument is char* and its length follows all declared
 *     arguments as an int64_t passed by value;
 *   - a service that returns a value says so in its prototype; all others are
 *     void.
 *   - an argument documented only as "a cell" or "an array", whose content the
 *     library does not rely on, is declared void*.
 *
 * Shared data are plain data symbols, like Fortran common blocks. Positions in
 * the documentation are 1-based: "word 8 of HOST_GLOBALS" is HOST_GLOBALS[7].
 *
 * Arenas. HOST_ALLOC_REAL, HOST_ALLOC_INT and HOST_ALLOC_CHAR all hand out
 * space inside HOST_PARAM_STORE:
 *   - a real position p names HOST_PARAM_STORE[p - 1];
 *   - an integer position p names the 64-bit word of HOST_PARAM_STORE[p - 1]
 *     read as int64_t, that is ((int64_t *)HOST_PARAM_STORE)[p - 1];
 *   - a character position p names byte p of the store, that is
 *     ((char *)HOST_PARAM_STORE)[p - 1]; a character block always starts on a
 *     word boundary (p = 8·(w − 1) + 1 for some word w).
 * The three arenas share one region of the store, so a block of one kind never
 * overlaps a block of another kind.
 */
#ifndef QEV_HOST_SERVICES_H
#define QEV_HOST_SERVICES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------ */
/* Shared data                                                              */
/* ------------------------------------------------------------------------ */

/* Sizes of the shared-data items (in elements). */
#define HOST_PARAM_STORE_SIZE   2097152 /* reals */
#define HOST_PARAM_OFFSETS_SIZE 512
#define HOST_GLOBALS_SIZE       64
#define HOST_REAL_GLOBALS_SIZE  64
#define HOST_PROP_FLAGS_SIZE    64
#define HOST_SCALE_SETTINGS_SIZE 16
#define HOST_INIT_VALUES_SIZE   16
#define HOST_STREAM_WORK_SIZE   64
#define HOST_STREAM_OFFSETS_SIZE 64
#define HOST_DIAG_BUFFER_SIZE   800  /* 10 lines of 80 characters */
#define HOST_DIAG_LINE_LENGTH   80

/** A word of a store that holds integers and reals side by side. */
typedef union host_word {
  int64_t i;
  double r;
} host_word;

/** Real parameter store; also the home of the arenas (see above). Component
 * molecular weights: HOST_PARAM_STORE(HOST_PARAM_OFFSETS(306) + c). */
extern double HOST_PARAM_STORE[HOST_PARAM_STORE_SIZE];
/** Start positions in the parameter store. Entry 306 (1-based): molecular
 * weights. Entries 7, 25, 26 and 30 of HOST_STREAM_OFFSETS (not these) locate
 * flash results. */
extern int64_t HOST_PARAM_OFFSETS[HOST_PARAM_OFFSETS_SIZE];
/** Integer globals. Word 5: handed to the property-model library. Word 8: the
 * host's global message level, handed to HOST_DIAG_CHECK. */
extern int64_t HOST_GLOBALS[HOST_GLOBALS_SIZE];
/** Real globals. Real 1: the two-phase initialisation keeps the flash vapour
 * fraction when it is below this value. Real 2: "tiny" of the general flash
 * initialisation. */
extern double HOST_REAL_GLOBALS[HOST_REAL_GLOBALS_SIZE];
/** Property settings block, passed by address to the enthalpy, mixture and
 * pure-component services; the library never reads it. */
extern int64_t HOST_PROP_FLAGS[HOST_PROP_FLAGS_SIZE];
/** Identifier of the block being processed: two words, four characters in the
 * first four bytes of each, four blanks after. */
extern int64_t HOST_BLOCK_ID[2];
/** Default scales: real 1 S1 molar flow, 2 S2 temperature, 3 S3 molar
 * enthalpy, 5 S5 pressure, 6 S6 K-value. */
extern double HOST_SCALE_SETTINGS[HOST_SCALE_SETTINGS_SIZE];
/** Initialisation values. Word 3 holds a position in HOST_PARAM_STORE. */
extern int64_t HOST_INIT_VALUES[HOST_INIT_VALUES_SIZE];
/** Stream work area of the host flash. Integers 1, 2: the positions a1, a2 of
 * the flash result areas in HOST_PARAM_STORE; integer 3: the number m of
 * components in the flash result. Reals 19 to 22: flash temperature,
 * pressure, vapour fraction, duty. */
extern host_word HOST_STREAM_WORK[HOST_STREAM_WORK_SIZE];
/** Offsets within the flash result areas. With o7, o25, o26, o30 integers 7,
 * 25, 26, 30: K-value of result entry l at HOST_PARAM_STORE(a1 + o25 + o7 +
 * l − 2); component number of entry l (an int64_t kept in the real store) at
 * HOST_PARAM_STORE(a2 + o26 + l − 1). */
extern int64_t HOST_STREAM_OFFSETS[HOST_STREAM_OFFSETS_SIZE];
/** Diagnostic buffer: 10 lines of 80 characters, blank-padded. */
extern char HOST_DIAG_BUFFER[HOST_DIAG_BUFFER_SIZE];

/* ------------------------------------------------------------------------ */
/* Diagnostic facility                                                      */
/* ------------------------------------------------------------------------ */

/** Called by every library routine that may report, on entry; HOST_DIAG_EXIT
 * on every way out, so the two always pair (a host may keep a nesting depth). */
void HOST_DIAG_ENTER(void);
/** The pair of HOST_DIAG_ENTER, on leaving the routine. */
void HOST_DIAG_EXIT(void);
/** Whether to show a message. id: two words of four characters followed by
 * four blanks (the reporting routine). Then the seven integers of the
 * calling group. Nonzero: show it. */
int64_t HOST_DIAG_CHECK(const int64_t *id, const int64_t *i1, const int64_t *i2,
                        const int64_t *i3, const int64_t *i4, const int64_t *i5,
                        const int64_t *i6, const int64_t *i7);
/** Print the first nlines lines of HOST_DIAG_BUFFER. */
void HOST_DIAG_PRINT(const int64_t *nlines);

/* ------------------------------------------------------------------------ */
/* Property services                                                        */
/* ------------------------------------------------------------------------ */

/** request 1: molar enthalpy into h; 2: also its temperature derivative into
 * dhdt. */
void HOST_LIQ_ENTHALPY(const double *t, const double *p, const double *x,
                       const int64_t *nc, const int64_t *comps,
                       const int64_t *method, const int64_t *diag,
                       int64_t *prop_flags, const int64_t *request, double *h,
                       double *dhdt, int64_t *ierr);
/** As HOST_LIQ_ENTHALPY, for the vapour of composition y. */
void HOST_VAP_ENTHALPY(const double *t, const double *p, const double *y,
                       const int64_t *nc, const int64_t *comps,
                       const int64_t *method, const int64_t *diag,
                       int64_t *prop_flags, const int64_t *request, double *h,
                       double *dhdt, int64_t *ierr);

/** request 1: molar volume; 2: also its temperature derivative. */
void HOST_LIQ_VOLUME(const double *t, const double *p, const double *x,
                     const int64_t *nc, const int64_t *comps,
                     const int64_t *method, const int64_t *diag,
                     const int64_t *request, double *v, double *dvdt,
                     int64_t *ierr);
/** As HOST_LIQ_VOLUME, for the vapour of composition y. */
void HOST_VAP_VOLUME(const double *t, const double *p, const double *y,
                     const int64_t *nc, const int64_t *comps,
                     const int64_t *method, const int64_t *diag,
                     const int64_t *request, double *v, double *dvdt,
                     int64_t *ierr);

/** Mixture properties. Five request flags (0 nothing, 1 value, 2 value and
 * temperature derivative), one per kind; results 1-5 the values, 6-10 their
 * temperature derivatives (result[k-1] and result[k+4] for kind k). Kind 3 is
 * the molar entropy. The liquid service takes the composition twice. */
void HOST_VAP_MIX_THERMO(const double *t, const double *p, const double *y,
                         const int64_t *nc, const int64_t *comps,
                         const int64_t *method, const int64_t *diag,
                         int64_t *prop_flags, const int64_t *req1,
                         const int64_t *req2, const int64_t *req3,
                         const int64_t *req4, const int64_t *req5, double *r1,
                         double *r2, double *r3, double *r4, double *r5,
                         double *r6, double *r7, double *r8, double *r9,
                         double *r10, int64_t *ierr);
/** As HOST_VAP_MIX_THERMO, for the liquid (x and x_again hold the same
 * composition). */
void HOST_LIQ_MIX_THERMO(const double *t, const double *p, const double *x,
                         const double *x_again, const int64_t *nc,
                         const int64_t *comps, const int64_t *method,
                         const int64_t *diag, int64_t *prop_flags,
                         const int64_t *req1, const int64_t *req2,
                         const int64_t *req3, const int64_t *req4,
                         const int64_t *req5, double *r1, double *r2,
                         double *r3, double *r4, double *r5, double *r6,
                         double *r7, double *r8, double *r9, double *r10,
                         int64_t *ierr);

/** Pure-component properties of one component (ncomp holds 1, comp its host
 * number). Same request flags and result cells as the mixture services; kind
 * 2 is the molar enthalpy (result cell r2). */
void HOST_VAP_THERMO(const double *t, const double *p, const int64_t *ncomp,
                     const int64_t *comp, const int64_t *method,
                     const int64_t *diag, int64_t *prop_flags,
                     const int64_t *req1, const int64_t *req2,
                     const int64_t *req3, const int64_t *req4,
                     const int64_t *req5, double *r1, double *r2, double *r3,
                     double *r4, double *r5, double *r6, double *r7,
                     double *r8, double *r9, double *r10, int64_t *ierr);
/** As HOST_VAP_THERMO, for the pure liquid. */
void HOST_LIQ_THERMO(const double *t, const double *p, const int64_t *ncomp,
                     const int64_t *comp, const int64_t *method,
                     const int64_t *diag, int64_t *prop_flags,
                     const int64_t *req1, const int64_t *req2,
                     const int64_t *req3, const int64_t *req4,
                     const int64_t *req5, double *r1, double *r2, double *r3,
                     double *r4, double *r5, double *r6, double *r7,
                     double *r8, double *r9, double *r10, int64_t *ierr);

/** K-values. request 1: the NC K-values into k (second is one unread cell).
 * request 2: k is one unread cell, the NC temperature derivatives go into
 * second. */
void HOST_KVALUES(const double *t, const double *p, const double *x,
                  const double *y, const int64_t *nc, const int64_t *comps,
                  const int64_t *method, const int64_t *diag,
                  const int64_t *request, double *k, double *second,
                  int64_t *ierr);

/** Average molecular weight of a composition (no error flag). */
double HOST_AVG_MOLWT(const int64_t *nc, const int64_t *comps, const double *x);

/* ------------------------------------------------------------------------ */
/* Arenas and name utilities                                                */
/* ------------------------------------------------------------------------ */

/** Position of a block of n reals in the arena (see the arenas above); the
 * library gives every block back, in the reverse order of taking. */
int64_t HOST_ALLOC_REAL(const int64_t *n);
/** Gives back the real block at position p. */
void HOST_FREE_REAL(const int64_t *p);
/** Position of a block of n integers in the arena. */
int64_t HOST_ALLOC_INT(const int64_t *n);
/** Gives back the integer block at position p. */
void HOST_FREE_INT(const int64_t *p);
/** Position of a block of n characters in the arena (word-aligned). */
int64_t HOST_ALLOC_CHAR(const int64_t *n);
/** Gives back the character block at position p. */
void HOST_FREE_CHAR(const int64_t *p);

/** Removes every blank from the first *length characters of text, in place,
 * moving the rest to the front and filling the end with blanks. */
void HOST_SQUEEZE_NAME(const int64_t *length, char *text, int64_t text_len);
/** Packs text into the name record starting at record: four characters in the
 * first four bytes of each word, four blanks after; at most *nw words and no
 * more than text_len fills. */
void HOST_NAME_TO_WORDS(const char *text, int64_t *record, const int64_t *nw,
                        int64_t text_len);
/** Copies the nw words of record *source of source_records into record
 * *target of target_list. */
void HOST_COPY_NAME(const int64_t *target, const int64_t *source,
                    int64_t *target_list, const int64_t *source_records,
                    const int64_t *nw);

/** Stores the variable type code at the element it is given. */
void HOST_SET_VAR_TYPE(int64_t *element, const int64_t *code);

/* ------------------------------------------------------------------------ */
/* Streams and the host flash (two-phase flash initialisation)              */
/* ------------------------------------------------------------------------ */

/** s: position of a scratch stream vector in HOST_PARAM_STORE. Also sets
 * integers 1 and 2 of HOST_STREAM_WORK (the flash result areas). */
void HOST_STREAM_SCRATCH(const int64_t *descriptor, int64_t *s, int64_t *aux);
/** Marks every quantity of the scratch stream at s as not yet known. */
void HOST_STREAM_SET_MISSING(const int64_t *descriptor, const int64_t *s);
/** The phase count c of the stream of the descriptor, handed back to the
 * other stream routines and to HOST_FLASH (the reference host: 1). */
int64_t HOST_STREAM_PHASE_COUNT(const int64_t *descriptor);
/** Sizes d1 and d2 of the scratch stream's vectors, c being what
 * HOST_STREAM_PHASE_COUNT returned; handed back to HOST_STREAM_FILL and
 * HOST_FLASH with c. */
void HOST_STREAM_VECTOR_SIZES(const int64_t *descriptor, const int64_t *c,
                              int64_t *d1, int64_t *d2);
/** The stream class setting of the descriptor, handed back to HOST_STREAM_FILL
 * as g. */
int64_t HOST_STREAM_CLASS_SETTING(const int64_t *descriptor);
/** Fills the scratch stream at s from the feed component flows, P and the
 * molar enthalpy hF; f receives the stream's total flow. */
void HOST_STREAM_FILL(const int64_t *s, const int64_t *c, const int64_t *zero1,
                      const int64_t *nc, const int64_t *nc_again,
                      const int64_t *zero2, const int64_t *zero3,
                      const int64_t *d1, const int64_t *d2, const int64_t *g,
                      const int64_t *comps, const double *flows, double *f,
                      const double *real_zero, const double *p,
                      const double *hf);
/** Flash of the scratch stream. code: 1 P and duty, 3 P and vapour fraction,
 * 4 T and duty, 5 T and vapour fraction, any other T and P; spec1..spec3 hold
 * the specification values in the order of the code (see the two-phase flash
 * initialisation). Results: reals 19-22 and integer 3 of HOST_STREAM_WORK,
 * K-values and component numbers in the store (see HOST_STREAM_OFFSETS). */
void HOST_FLASH(double *stream, const int64_t *c, const int64_t *d1,
                const int64_t *d2, const int64_t *method, const int64_t *code,
                const int64_t *two, const int64_t *one,
                const int64_t *flash_int, const double *perturbation,
                double *spec1, double *spec2, double *spec3,
                const int64_t *diag1, const int64_t *diag2,
                const int64_t *zero, const int64_t *one_again,
                double *kvalue_area, double *component_area, double *result2);

/* ------------------------------------------------------------------------ */
/* Extended flash and utilities (general flash initialisation)              */
/* ------------------------------------------------------------------------ */

/** Position (1-based) of water in the component list, 0 when absent. */
int64_t HOST_WATER_INDEX(const int64_t *comps, const int64_t *n);

/** Extended flash, 52 arguments. Relied on: x (a4), y (a5), temperature (a15),
 * product molar enthalpy (a18), vapour fraction vf (a17), liquid and vapour
 * molar enthalpies hlf (a19) and hvf (a20); water option (a44) left at 0. The
 * property option record (a25) carries the property-method selector in word
 * 1; code (a27) is the flash specification code 1..5 (1 P and enthalpy, 2 T
 * and P, 3 P and vapour fraction, 4 T and enthalpy, 5 T and vapour
 * fraction). */
void HOST_FLASH_EXT(
    const int64_t *n, const int64_t *comps, const double *z, double *x,
    double *y, void *a6, void *a7, void *a8, void *a9, void *a10, void *a11,
    void *a12, void *a13, void *a14, double *t, double *p, double *vf,
    double *hp, double *hlf, double *hvf, void *a21, void *a22,
    const int64_t *diag1, const int64_t *diag2, const int64_t *option_record,
    void *a26, const int64_t *code, void *setting1, void *setting2, int64_t *a30,
    void *a31, void *a32, void *a33, double *wf1a, double *wf1b, double *wf1c,
    const int64_t *wf2_size, double *wf2, const int64_t *wf3_size, double *wf3,
    void *a41, void *a42, const int64_t *water_index, int64_t *water_option,
    void *free_water, void *a46, void *a47, const int64_t *a48, int64_t *a49,
    double *a50, const int64_t *a51, double *a52);

/* ------------------------------------------------------------------------ */
/* Property-model library (general flash)                                   */
/* ------------------------------------------------------------------------ */

/** Opens the property context for the block; PLIB_END closes it. */
void PLIB_BEGIN(const int64_t *one, const int64_t *option_record);
void PLIB_END(void);
/** Index of the named engineering unit; ierr nonzero on failure. */
void PLIB_UNIT_INDEX(const char *unit, int64_t *index, int64_t *ierr,
                     int64_t unit_len);
/** Variable, equation and non-zero counts of the library's flash (4n + 13
 * variables in the general flash's configuration). The two flags stay
 * positive. */
void PLIB_FLASH_SIZES(const int64_t *model, const int64_t *phases,
                      const int64_t *option1, const int64_t *water_option,
                      const int64_t *extra_option, const int64_t *option2,
                      const int64_t *n, const int64_t *comps,
                      int64_t *enthalpy_flag, int64_t *volume_flag,
                      int64_t *nvar, int64_t *neq, int64_t *nnz);
/** Appends one non-zero: *counter += 1; rows[*counter] = *row,
 * cols[*counter] = *column (1-based positions). */
void PLIB_NEXT_NONZERO(const int64_t *marker1, const int64_t *marker2,
                       const int64_t *one, const int64_t *zero,
                       const int64_t *row, int64_t *counter, int64_t *rows,
                       int64_t *cols, const int64_t *column);
/** Sparsity of rows H and V (four entries each) and of the library's own rows,
 * numbered from V + 1. Note: the column list comes before the row list. The
 * positions after the row list are variable positions (integers). */
void PLIB_FLASH_PATTERN(
    const int64_t *n, const int64_t *comps, const int64_t *phases,
    const int64_t *option1, const int64_t *water_option,
    const int64_t *extra_option, const int64_t *option2, const int64_t *model,
    const int64_t *row_h, const int64_t *row_v, int64_t *eq_counter,
    int64_t *nz_counter, int64_t *cols, int64_t *rows,
    /* product: molar flow, temperature, pressure, molar enthalpy, molar
     * volume, first z */
    const int64_t *pos_f, const int64_t *pos_t, const int64_t *pos_p,
    const int64_t *pos_hp, const int64_t *pos_vp, const int64_t *pos_z,
    const int64_t *pos_vf, const int64_t *pos_extra,
    /* vapour: total flow, T, P, molar enthalpy, molar volume, first y,
     * scalar, first group element */
    const int64_t *pos_v, const int64_t *pos_vt, const int64_t *pos_vpr,
    const int64_t *pos_vh, const int64_t *pos_vv, const int64_t *pos_y,
    const int64_t *pos_vs, const int64_t *pos_vg,
    /* liquid: the same */
    const int64_t *pos_l, const int64_t *pos_lt, const int64_t *pos_lpr,
    const int64_t *pos_lh, const int64_t *pos_lv, const int64_t *pos_x,
    const int64_t *pos_ls, const int64_t *pos_lg,
    /* water phase (unused: 1 each) */
    const int64_t *w1, const int64_t *w2, const int64_t *w3,
    const int64_t *w4, const int64_t *w5, const int64_t *w6,
    const int64_t *w7, const int64_t *w8, const int64_t *w9);
/** Phase properties at (T, p, x, y). a: liquid, b: vapour, 20 reals each:
 * element 2 molar volume, element 3 molar enthalpy. gl, gv: per-component
 * group values of the liquid and vapour phases (n each). work_c: n reals;
 * work2: derivative blocks (see PLIB_THERMO_DERIVS). */
void PLIB_THERMO(const int64_t *request, const int64_t *mode, const int64_t *n,
                 const int64_t *comps, const double *x, const double *y,
                 const double *t, const double *p, double *a, double *b,
                 double *gl, double *gv, double *work_c, double *work2,
                 int64_t *ierr);
/** As PLIB_THERMO, plus derivative blocks of n + 2 reals in work2 (3n + 4
 * blocks; see the general flash Jacobian for their pairing). */
void PLIB_THERMO_DERIVS(const int64_t *request, const int64_t *mode,
                        const int64_t *n, const int64_t *comps,
                        const double *x, const double *y, const double *t,
                        const double *p, double *a, double *b, double *gl,
                        double *gv, double *work_c, double *work2,
                        int64_t *ierr);

/** The 32 value cells the general flash hands to the library, in order. */
#define PLIB_VALUE_CELLS                                                      \
  double *c_f, double *c_t, double *c_p, double *c_hp, double *c_vp,          \
      double *c_z, double *c_vf, double *c_vtot, double *c_vt, double *c_vpr, \
      double *c_vh, double *c_vv, double *c_y, double *c_vs, double *c_vg,    \
      double *c_ltot, double *c_lt, double *c_lpr, double *c_lh,              \
      double *c_lv, double *c_x, double *c_ls, double *c_lg, double *c_w1,    \
      double *c_w2, double *c_w3, double *c_w4, double *c_w5, double *c_w6,   \
      double *c_w7, double *c_w8, double *c_w9

/** Residuals of rows H, V and of the library's own equations from V + 1 (57
 * arguments). *eq_counter holds V + 1 on entry. */
void PLIB_FLASH(const int64_t *n, const int64_t *one, const int64_t *n_again,
                const int64_t *water_option, const int64_t *row_h,
                const int64_t *row_v, int64_t *eq_counter,
                const int64_t *minus1a, const int64_t *minus1b,
                double *residuals, PLIB_VALUE_CELLS, const double *a2,
                const double *b2, const double *a3, const double *b3,
                const double *gl, const double *gv, double *water1,
                double *water2, double *water3, const int64_t *extra_option,
                const int64_t *one_again, double *c_extra,
                const int64_t *zero, const int64_t *globals5, int64_t *ierr);
/** Analytic Jacobian values (71 arguments): rows H and V after positions P_H
 * and P_V, then its own rows after *nz_counter (P_H + 8 on entry);
 * *eq_counter holds row V on entry. Derivative blocks of n + 2 reals come
 * paired with the property values they belong to. */
void PLIB_FLASH_JAC(
    const int64_t *n, const int64_t *one, const int64_t *n_again,
    const int64_t *water_option, const int64_t *flag_h, const int64_t *pos_h,
    const int64_t *flag_v, const int64_t *pos_v, int64_t *eq_counter,
    const int64_t *minus1a, const int64_t *minus1b, const int64_t *zero1,
    double *values, const int64_t *zero2, int64_t *nz_counter,
    PLIB_VALUE_CELLS, const double *a2, const double *d_a2, const double *b2,
    const double *d_b2, const double *a3, const double *d_a3,
    const double *b3, const double *d_b3, const double *gl,
    const double *d_gl, const double *gv, const double *d_gv,
    const double *water1, const double *init1, const double *water2,
    const double *init2, const double *water3, const double *init3,
    const int64_t *zero3, const int64_t *one_flag, const double *real_one,
    const double *zero_array, const int64_t *globals5, int64_t *ierr);
/** Starting values of the library's own variables, written through the value
 * cells (56 arguments). */
void PLIB_PHASE_INIT(const int64_t *request, const int64_t *mode,
                     const int64_t *n, const int64_t *comps,
                     const int64_t *water_option, const int64_t *extra_option,
                     const int64_t *one, void *cell8, void *cell9,
                     void *cell10, double *c_f, double *c_t, double *c_p,
                     double *c_hp, double *c_vp, double *c_z, double *c_vf,
                     double *c_extra, double *c_vtot, double *c_vt,
                     double *c_vpr, double *c_vh, double *c_vv, double *c_y,
                     double *c_vs, double *c_vg, double *c_ltot, double *c_lt,
                     double *c_lpr, double *c_lh, double *c_lv, double *c_x,
                     double *c_ls, double *c_lg, double *c_w1, double *c_w2,
                     double *c_w3, double *c_w4, double *c_w5, double *c_w6,
                     double *c_w7, double *c_w8, double *c_w9,
                     double *water_free_vf, void *free_water,
                     const double *real_one, double *a, double *b, double *gl,
                     double *gv, double *work_c, double *work2, void *cell53,
                     const int64_t *code, const int64_t *globals5,
                     int64_t *ierr);
/** Variable and equation descriptions, 65 characters each, in the library's
 * order (59 arguments: 46 declared, then 13 character lengths). lib_vars
 * points at the first of the 27 library variable numbers, which are 27
 * separate arguments. */
void PLIB_FLASH_MAP(
    const int64_t *n, const int64_t *option1, const int64_t *water_option,
    const int64_t *extra_option, const int64_t *minus1, const int64_t *zero,
    const char *component_names, const char *units, const char *quantities6,
    const char *quantities5, const char *prod_label, const char *liq_label,
    const char *vap_label, const char *water_label, char *one_char,
    char *per_variable, char *var_descriptions, char *items30,
    char *eq_descriptions, const int64_t *v1, const int64_t *v2,
    const int64_t *v3, const int64_t *v4, const int64_t *v5, const int64_t *v6,
    const int64_t *v7, const int64_t *v8, const int64_t *v9, const int64_t *v10,
    const int64_t *v11, const int64_t *v12, const int64_t *v13,
    const int64_t *v14, const int64_t *v15, const int64_t *v16,
    const int64_t *v17, const int64_t *v18, const int64_t *v19,
    const int64_t *v20, const int64_t *v21, const int64_t *v22,
    const int64_t *v23, const int64_t *v24, const int64_t *v25,
    const int64_t *v26, const int64_t *v27, int64_t component_names_len,
    int64_t units_len, int64_t quantities6_len, int64_t quantities5_len,
    int64_t prod_len, int64_t liq_len, int64_t vap_len, int64_t water_len,
    int64_t one_char_len, int64_t per_variable_len,
    int64_t var_descriptions_len, int64_t items30_len,
    int64_t eq_descriptions_len);
/** Upper-case copy of text into result. */
void PLIB_UPPER(char *result, const char *text, int64_t result_len,
                int64_t text_len);
/** An integer code for the named option text. */
int64_t PLIB_INT(const char *text, int64_t text_len);

#ifdef __cplusplus
}
#endif

#endif /* QEV_HOST_SERVICES_H */
