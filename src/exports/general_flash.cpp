// Exported routines of the general flash block, its scaling and bounds: each
// a one-line forward.
#include "exports/export.h"
#include "general_flash/dispatcher.h"
#include "general_flash/operations.h"
#include "qev/qev.h"
#include "scaling/general_scaling.h"

namespace gfl = qev::gfl;

// Publishes the routines that size, name, initialise, evaluate, scale and bound the general flash
// block under C names. Many of them share nine index pointers, i17 to i25: QEV_GFLDIM and
// QEV_GFLSET take these as writable and the others as read-only, so those two can fill what the
// rest read. This macro collects the nine by name from the enclosing function, so it compiles only
// where parameters with exactly these names exist, and their order in the parameter list does not
// matter to it.
#define QEV_GFL_INDICES gfl::indices(i17, i18, i19, i20, i21, i22, i23, i24, i25)

QEV_EXPORT void QEV_GFLSET(const int64_t* n, const int64_t* rec, const void*, const int64_t* comps,
                           const int64_t* nw, const char* label, const int64_t* ids,
                           const int64_t* feed, const int64_t* hf, const int64_t* p,
                           const int64_t* diag, void* s1, void* s2, const int64_t* code,
                           const int64_t* mode, const int64_t*, int64_t* i17, int64_t* i18,
                           int64_t* i19, int64_t* i20, int64_t* i21, int64_t* i22, int64_t* i23,
                           int64_t* i24, int64_t* i25, double* x, double* xs, int64_t* eq,
                           int64_t* lv, int64_t* nz, double* y_out, double* x_out, int64_t* vn,
                           int64_t* en, int64_t* rows, int64_t* cols, double* up, double* lo,
                           double* st, double* es, double* res, double* vals, int64_t) {
  // The braced list is matched by position, not by name. Many neighbours share a type, for example
  // eq, lv and nz, so swapping two of them would still compile and send results to the wrong
  // array. The unnamed pointers after rec and after mode, and the trailing integer, are left out,
  // so this list is shorter than the parameter list and cannot be checked against it by counting
  // alone.
  gfl::set({n,     rec,   comps, nw,  label, ids,  feed, hf,  p,   diag, s1,  s2,  code, mode,
            i17,   i18,   i19,   i20, i21,   i22,  i23,  i24, i25, x,    xs,  eq,  lv,   nz,
            y_out, x_out, vn,    en,  rows,  cols, up,   lo,  st,  es,   res, vals});
}
// Here i17 comes after i25 instead of before i18. QEV_GFL_INDICES goes by name and still hands
// them over as i17, i18 and so on to i25, but a caller must follow the order of this declaration.
QEV_EXPORT void QEV_GFLPNT(const int64_t* n, const int64_t* flag, const int64_t*,
                           const int64_t* extra, const int64_t* i18, const int64_t* i19,
                           const int64_t* i20, const int64_t* i21, const int64_t* i22,
                           const int64_t* i23, const int64_t* i24, const int64_t* i25,
                           const int64_t* i17, int64_t* o14, int64_t* o15, int64_t* o16,
                           int64_t* o17, int64_t* o18, int64_t* o19, int64_t* o20, int64_t* o21,
                           int64_t* o22, int64_t* o23, int64_t* o24, int64_t* o25, int64_t* o26,
                           int64_t* o27, int64_t* o28, int64_t* o29, int64_t* o30, int64_t* o31,
                           int64_t* o32, int64_t* o33, int64_t* o34, int64_t* o35, int64_t* o36,
                           int64_t* o37, int64_t* o38, int64_t* o39, int64_t* o40, int64_t* o41,
                           int64_t* o42, int64_t* o43, int64_t* o44, int64_t* o45, int64_t* o46,
                           int64_t* o47, int64_t* o48, int64_t* o49, int64_t* o50, int64_t* o51,
                           int64_t* lv) {
  // Gathers the 38 separate outputs into one array so that gfl::pnt can address them by number:
  // out[k] is o(14 + k), so out[0] is o14 and out[37] is o51. The array holds only pointers and
  // lives on this stack frame, so it is valid only during the call; the values land in the
  // caller's storage.
  int64_t* const out[38] = {o14, o15, o16, o17, o18, o19, o20, o21, o22, o23, o24, o25, o26,
                            o27, o28, o29, o30, o31, o32, o33, o34, o35, o36, o37, o38, o39,
                            o40, o41, o42, o43, o44, o45, o46, o47, o48, o49, o50, o51};
  gfl::pnt(n, flag, extra, QEV_GFL_INDICES, out, lv);
}
QEV_EXPORT void QEV_GFLDIM(const int64_t* n, const int64_t* comps, const int64_t*, int64_t* i17,
                           int64_t* i18, int64_t* i19, int64_t* i20, int64_t* i21, int64_t* i22,
                           int64_t* i23, int64_t* i24, int64_t* i25, int64_t* eq, int64_t* lv,
                           int64_t* nz) {
  // The macro is not used here because these nine pointers must stay writable. Slot 0 is i17 and
  // slot 8 is i25, the same order in which QEV_GFL_INDICES lists them for the reading routines.
  int64_t* const idx[9] = {i17, i18, i19, i20, i21, i22, i23, i24, i25};
  gfl::dim(n, comps, idx, eq, lv, nz);
}
QEV_EXPORT void QEV_GFLSPR(const int64_t* n, const int64_t* comps, const int64_t* feed,
                           const int64_t* hf, const int64_t* p, const int64_t*, const int64_t* i17,
                           const int64_t* i18, const int64_t* i19, const int64_t* i20,
                           const int64_t* i21, const int64_t* i22, const int64_t* i23,
                           const int64_t* i24, const int64_t* i25, int64_t* eq, int64_t* lv,
                           int64_t* nz, int64_t* rows, int64_t* cols) {
  gfl::spr(n, comps, feed, hf, p, QEV_GFL_INDICES, eq, lv, nz, rows, cols);
}
QEV_EXPORT void QEV_GFLINI(const int64_t* n, const int64_t* rec, const void*, const int64_t* comps,
                           const int64_t* feed, const int64_t* hf, const int64_t* p,
                           const int64_t* diag, void* s1, void* s2, const int64_t* code,
                           const int64_t*, const int64_t* i17, const int64_t* i18,
                           const int64_t* i19, const int64_t* i20, const int64_t* i21,
                           const int64_t* i22, const int64_t* i23, const int64_t* i24,
                           const int64_t* i25, int64_t* lv, double* y_out, double* x_out,
                           double* x) {
  gfl::ini(n, rec, comps, feed, hf, p, diag, s1, s2, code, QEV_GFL_INDICES, lv, y_out, x_out, x);
}
// In this list lv comes before eq, while QEV_GFLJAC and QEV_GFLDIM have eq before lv. Both are
// int64_t pointers, so a mix-up compiles without complaint. Note also that x is writable here, so
// a caller cannot rely on the signature to keep it unchanged.
QEV_EXPORT void QEV_GFLRES(const int64_t* n, const int64_t* rec, const int64_t* comps,
                           const int64_t* feed, const int64_t* hf, const int64_t* p,
                           const int64_t* diag, const int64_t*, const int64_t* i17,
                           const int64_t* i18, const int64_t* i19, const int64_t* i20,
                           const int64_t* i21, const int64_t* i22, const int64_t* i23,
                           const int64_t* i24, const int64_t* i25, double* x, int64_t* lv,
                           int64_t* eq, double* y_out, double* x_out, double* res) {
  gfl::res(n, rec, comps, feed, hf, p, diag, QEV_GFL_INDICES, x, lv, eq, y_out, x_out, res);
}
// Of the double arrays only x and values go on. The slots after diag and after x, and the two
// after nz, are ignored, so the y_out and x_out arrays of QEV_GFLRES do not reach the derivative
// code through this call.
QEV_EXPORT void QEV_GFLJAC(const int64_t* n, const int64_t* rec, const int64_t* comps,
                           const int64_t* feed, const int64_t* hf, const int64_t* p,
                           const int64_t* diag, const double*, const int64_t*, const int64_t* i17,
                           const int64_t* i18, const int64_t* i19, const int64_t* i20,
                           const int64_t* i21, const int64_t* i22, const int64_t* i23,
                           const int64_t* i24, const int64_t* i25, double* x, const double*,
                           int64_t* eq, int64_t* lv, int64_t* nz, const double*, const double*,
                           double* values) {
  gfl::jac(n, rec, comps, feed, hf, p, diag, QEV_GFL_INDICES, x, eq, lv, nz, values);
}
QEV_EXPORT void QEV_GFLXNAM(const int64_t* n, const int64_t* comps, const int64_t* nw,
                            const char* label, const int64_t* ids, const void*, const int64_t* i17,
                            const int64_t* i18, const int64_t* i19, const int64_t* i20,
                            const int64_t* i21, const int64_t* i22, const int64_t* i23,
                            const int64_t* i24, const int64_t* i25, int64_t* lv, int64_t* vn,
                            int64_t) {
  gfl::xnam(n, comps, nw, label, ids, QEV_GFL_INDICES, lv, vn);
}
QEV_EXPORT void QEV_GFLRNAM(const int64_t* n, const int64_t* comps, const int64_t* nw,
                            const char* label, const int64_t* ids, const void*, int64_t* eq,
                            int64_t* en, int64_t) {
  gfl::rnam(n, comps, nw, label, ids, eq, en);
}
// Does the work of QEV_GFLXNAM and QEV_GFLRNAM in one call. The first step gets lv and vn with the
// indices, the second eq and en without them, so the two halves are given separate output arrays.
QEV_EXPORT void QEV_GFLNAM(const int64_t* n, const int64_t* comps, const int64_t* nw,
                           const char* label, const int64_t* ids, const void*, const int64_t* i17,
                           const int64_t* i18, const int64_t* i19, const int64_t* i20,
                           const int64_t* i21, const int64_t* i22, const int64_t* i23,
                           const int64_t* i24, const int64_t* i25, int64_t* eq, int64_t* lv,
                           int64_t* vn, int64_t* en, int64_t) {
  gfl::xnam(n, comps, nw, label, ids, QEV_GFL_INDICES, lv, vn);
  gfl::rnam(n, comps, nw, label, ids, eq, en);
}
// The 14 unnamed integers at the end match the 14 char pointers one for one: cn to wl give eight,
// oc to ed five, and label one. Fortran compilers commonly pass string lengths in this way. None
// is forwarded, so gfl::mvd does not learn the buffer sizes from them, and adding or removing a
// string argument changes both parts of the list.
QEV_EXPORT void QEV_GFLMVD(
    const int64_t* n, const int64_t* o1, const int64_t* water, const int64_t* extra,
    const int64_t* m1, int64_t* eq, const char* cn, const char* units, const char* q6,
    const char* q5, const char* prod, const char* liq, const char* vap, const char* wl, char* oc,
    char* pv, char* vd, char* it, char* ed, const int64_t* v1, const int64_t* v2, const int64_t* v3,
    const int64_t* v4, const int64_t* v5, const int64_t* v6, const int64_t* v7, const int64_t* v8,
    const int64_t* v9, const int64_t* v10, const int64_t* v11, const int64_t* v12,
    const int64_t* v13, const int64_t* v14, const int64_t* v15, const int64_t* v16,
    const int64_t* v17, const int64_t* v18, const int64_t* v19, const int64_t* v20,
    const int64_t* v21, const int64_t* v22, const int64_t* v23, const int64_t* v24,
    const int64_t* v25, const int64_t* v26, const int64_t* v27, const int64_t* neq,
    const int64_t* nvar, int64_t* records, int64_t* en, const int64_t* nw, const char* label,
    const int64_t* mode, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t,
    int64_t, int64_t, int64_t, int64_t, int64_t, int64_t) {
  // The outer braces build the aggregate and the inner ones its array, so v1 lands in element 0
  // and v27 in element 26. A pointer left out would not be an error in an array initialiser: the
  // later ones would move down and the last element would become null.
  gfl::mvd(n, o1, water, extra, m1, eq, cn, units, q6, q5, prod, liq, vap, wl, oc, pv, vd, it, ed,
           {{v1,  v2,  v3,  v4,  v5,  v6,  v7,  v8,  v9,  v10, v11, v12, v13, v14,
             v15, v16, v17, v18, v19, v20, v21, v22, v23, v24, v25, v26, v27}},
           neq, nvar, records, en, nw, label, mode);
}
QEV_EXPORT void QEV_GFLVAR(const int64_t* n, const void*, const int64_t* i17, const int64_t* i18,
                           const int64_t* i19, const int64_t* i20, const int64_t* i21,
                           const int64_t* i22, const int64_t* i23, const int64_t* i24,
                           const int64_t* i25, int64_t* lv, int64_t* types) {
  gfl::var(n, QEV_GFL_INDICES, lv, types);
}
QEV_EXPORT void QEV_GFLXPP(const int64_t* n, const void*, const int64_t* i17, const int64_t* i18,
                           const int64_t* i19, const int64_t* i20, const int64_t* i21,
                           const int64_t* i22, const int64_t* i23, const int64_t* i24,
                           const int64_t* i25, int64_t* lv, int64_t* types) {
  gfl::xpp(n, QEV_GFL_INDICES, lv, types);
}

QEV_EXPORT void QEV_GFLXSCL(const int64_t* n, const int64_t*, const int64_t* i17,
                            const int64_t* i18, const int64_t* i19, const int64_t* i20,
                            const int64_t* i21, const int64_t* i22, const int64_t* i23,
                            const int64_t* i24, const int64_t* i25, int64_t* lv, double* xs) {
  gfl::xscl(n, QEV_GFL_INDICES, lv, xs);
}
QEV_EXPORT void QEV_GFLRSCL(const int64_t* n, const int64_t*, int64_t* eq, double* es) {
  gfl::rscl(n, eq, es);
}
// Has the same parameter types as QEV_GFLUNSX, so calling the wrong one of the two gives no
// compile error. No scale array is passed, and x is the only double array, open to change in
// place.
QEV_EXPORT void QEV_GFLSCLX(const int64_t* n, const int64_t*, const int64_t* i17,
                            const int64_t* i18, const int64_t* i19, const int64_t* i20,
                            const int64_t* i21, const int64_t* i22, const int64_t* i23,
                            const int64_t* i24, const int64_t* i25, int64_t* lv, double* x) {
  gfl::sclx(n, QEV_GFL_INDICES, lv, x);
}
QEV_EXPORT void QEV_GFLUNSX(const int64_t* n, const int64_t*, const int64_t* i17,
                            const int64_t* i18, const int64_t* i19, const int64_t* i20,
                            const int64_t* i21, const int64_t* i22, const int64_t* i23,
                            const int64_t* i24, const int64_t* i25, int64_t* lv, double* x) {
  gfl::unsx(n, QEV_GFL_INDICES, lv, x);
}
QEV_EXPORT void QEV_GFLSCLR(const int64_t* n, const int64_t*, int64_t* eq, double* res) {
  gfl::sclr(n, eq, res);
}
QEV_EXPORT void QEV_GFLUNSR(const int64_t* n, const int64_t*, int64_t* eq, double* res) {
  gfl::unsr(n, eq, res);
}
// Keeps the argument layout of QEV_2FLSCLJ, with 13 integer pointers and one double array between
// n and eq, but ignores all 14 as well as the slot between eq and nz. The values are therefore
// scaled without any variable scales, indices or lv from the caller.
QEV_EXPORT void QEV_GFLSCLJ(const int64_t* n, const int64_t*, const int64_t*, const int64_t*,
                            const int64_t*, const int64_t*, const int64_t*, const int64_t*,
                            const int64_t*, const int64_t*, const int64_t*, const int64_t*,
                            const int64_t*, const int64_t*, const double*, int64_t* eq, int64_t*,
                            int64_t* nz, double* values) {
  gfl::sclj(n, eq, nz, values);
}
// Four slots between n and i17 are ignored. The outputs run upper before lower, then st; up and lo
// have the same type, so passing them in the more usual low-to-high order would swap the bounds
// silently.
QEV_EXPORT void QEV_GFLXBND(const int64_t* n, const int64_t*, const int64_t*, const int64_t*,
                            const int64_t*, const int64_t* i17, const int64_t* i18,
                            const int64_t* i19, const int64_t* i20, const int64_t* i21,
                            const int64_t* i22, const int64_t* i23, const int64_t* i24,
                            const int64_t* i25, const double* x, int64_t* lv, double* up,
                            double* lo, double* st) {
  gfl::xbnd(n, QEV_GFL_INDICES, x, lv, up, lo, st);
}
// Takes neither the nine indices nor lv, unlike QEV_GFLXBND, but keeps x, up, lo and st in the
// same order, with x read-only.
QEV_EXPORT void QEV_GFLSETBND(const int64_t* k, const double* x, double* up, double* lo, double* st,
                              const double* b, const double* d) {
  gfl::setbnd(k, x, up, lo, st, b, d);
}
