// Exported routines of the two-phase flash block, its derivative routines,
// its scaling and its bounds: each a one-line forward.
#include "two_phase_flash/two_phase_flash.h"
#include "exports/export.h"
#include "qev/qev.h"
#include "scaling/two_phase_scaling.h"

namespace tp = qev::two_phase;
using I = const int64_t*;
// Publishes the two-phase flash routines and two derivative helpers under C names. QEV_2FLDIM and
// QEV_2FLSET take the nine index pointers as writable, while the other routines that use them
// declare them read-only through this macro and regroup them with QEV_IDX. The two macros depend
// on each other's names: a function that uses QEV_IDX needs parameters spelled as here.
// QEV_DENFLDX and QEV_DKVLDX take single positions instead of the nine.
#define QEV_NINE I t, I vf, I q, I v1, I l1, I v, I l, I hv, I hl
// Matches by position, with t first and hl last; the inner braces fill the array inside
// tp::Indices. Reordering the names here would compile but change which index each array element
// stands for.
#define QEV_IDX                        \
  tp::Indices {                        \
    { t, vf, q, v1, l1, v, l, hv, hl } \
  }

QEV_EXPORT void QEV_2FLSET(I nc, I method, I stream, I comps, I nw, char* label, I ids, I f1, I hf,
                           I p, I diag, const double* pert, I flash_int, I code, I mode,
                           const void*, int64_t* t, int64_t* vf, int64_t* q, int64_t* v1,
                           int64_t* l1, int64_t* v, int64_t* l, int64_t* hv, int64_t* hl, double* x,
                           double* scales, int64_t* eq, int64_t* lv, int64_t* nz, double* ywork,
                           double* xwork, int64_t* var_names, int64_t* eq_names, int64_t* rows,
                           int64_t* cols, double* upper, double* lower, double* step,
                           double* eq_scales, double* res, double* values) {
  // Fields are filled by position, so the rows of this list carry no meaning. The nested braces
  // build the same nine-pointer group as QEV_IDX, here from writable pointers that convert to
  // const. The unnamed pointer after mode is dropped.
  tp::set(tp::SetArgs{nc,        method, stream,    comps,
                      nw,        label,  ids,       f1,
                      hf,        p,      diag,      pert,
                      flash_int, code,   mode,      {t, vf, q, v1, l1, v, l, hv, hl},
                      x,         scales, eq,        lv,
                      nz,        ywork,  xwork,     var_names,
                      eq_names,  rows,   cols,      upper,
                      lower,     step,   eq_scales, res,
                      values});
}
QEV_EXPORT void QEV_2FLDIM(I nc, const void*, int64_t* t, int64_t* vf, int64_t* q, int64_t* v1,
                           int64_t* l1, int64_t* v, int64_t* l, int64_t* hv, int64_t* hl,
                           int64_t* eq, int64_t* lv, int64_t* nz) {
  // These stay writable, in the order of QEV_IDX, so that slot 0 reports through t and slot 8
  // through hl.
  int64_t* const idx[9] = {t, vf, q, v1, l1, v, l, hv, hl};
  tp::dim(nc, idx, eq, lv, nz);
}
QEV_EXPORT void QEV_2FLSPR(I nc, I f1, I hf, I p, const void*, QEV_NINE, int64_t* eq, int64_t* lv,
                           int64_t* nz, int64_t* rows, int64_t* cols) {
  tp::spr(nc, f1, hf, p, QEV_IDX, eq, lv, nz, rows, cols);
}
// Here lv precedes eq, while QEV_2FLJAC has eq, lv, nz; the types are equal, so a swap would go
// unnoticed by the compiler.
QEV_EXPORT void QEV_2FLRES(I nc, I method, I comps, I f1, I hf, I p, I diag, const void*, QEV_NINE,
                           const double* x, int64_t* lv, int64_t* eq, double* ywork, double* xwork,
                           double* res) {
  tp::res(nc, method, comps, f1, hf, p, diag, QEV_IDX, x, lv, eq, ywork, xwork, res);
}
QEV_EXPORT void QEV_2FLINI(I nc, I method, I stream, I comps, I f1, I hf, I p, I diag,
                           const double* pert, I flash_int, I code, const void*, QEV_NINE,
                           int64_t* lv, double* ywork, double* xwork, double* x) {
  tp::ini(nc, method, stream, comps, f1, hf, p, diag, pert, flash_int, code, QEV_IDX, lv, ywork,
          xwork, x);
}
// Unlike QEV_GFLJAC, this forwards scales and both work arrays. QEV_2FLXSCL is the routine that
// takes scales as writable; here it is input and has to be filled beforehand.
QEV_EXPORT void QEV_2FLJAC(I nc, I method, I comps, I f1, I hf, I p, I diag, const double* a,
                           const void*, QEV_NINE, const double* x, const double* scales,
                           int64_t* eq, int64_t* lv, int64_t* nz, double* ywork, double* xwork,
                           double* values) {
  tp::jac(nc, method, comps, f1, hf, p, diag, a, QEV_IDX, x, scales, eq, lv, nz, ywork, xwork,
          values);
}
QEV_EXPORT void QEV_DENFLDX(I nc, I phase, I method, I comps, I diag, const double* a, const void*,
                            I flow1, I ppos, I tpos, const double* x, const void*, int64_t* eq,
                            int64_t* nz, const double* fallback, double* scratch, double* values,
                            int64_t* first, int64_t* pout, int64_t* tout) {
  tp::denfldx(nc, phase, method, comps, diag, a, flow1, ppos, tpos, x, eq, nz, fallback, scratch,
              values, first, pout, tout);
}
// The input and output positions do not run in the same order: the inputs are f1, r1, k1, ppos,
// tpos, but the outputs are fout, pout, tout, rout, kout.
QEV_EXPORT void QEV_DKVLDX(I nc, I method, I comps, I diag, const double* a, const void*, I f1,
                           I r1, I k1, I ppos, I tpos, const double* x, const double* scales,
                           int64_t* eq, int64_t* nz, double* ywork, double* xwork, double* scratch,
                           double* values, int64_t* fout, int64_t* pout, int64_t* tout,
                           int64_t* rout, int64_t* kout, int64_t* len) {
  tp::dkvldx(nc, method, comps, diag, a, f1, r1, k1, ppos, tpos, x, scales, eq, nz, ywork, xwork,
             scratch, values, fout, pout, tout, rout, kout, len);
}
QEV_EXPORT void QEV_2FLXNAM(I nc, const void*, I nw, char* label, I ids, const void*, QEV_NINE,
                            int64_t* lv, int64_t* names, int64_t) {
  tp::xnam(nc, nw, label, ids, QEV_IDX, lv, names);
}
QEV_EXPORT void QEV_2FLRNAM(I nc, const void*, I nw, char* label, I ids, const void*, int64_t* eq,
                            int64_t* names, int64_t) {
  tp::rnam(nc, nw, label, ids, eq, names);
}
QEV_EXPORT void QEV_2FLNAM(I nc, const void* comps, I nw, char* label, I ids, const void* unused,
                           QEV_NINE, int64_t* eq, int64_t* lv, int64_t* var_names,
                           int64_t* eq_names, int64_t) {
  // Goes through the two exported wrappers, not straight to tp, so a change in either also takes
  // effect here. Both leave their last parameter unnamed, so the 4 has no effect, and neither do
  // comps and unused.
  QEV_2FLXNAM(nc, comps, nw, label, ids, unused, t, vf, q, v1, l1, v, l, hv, hl, lv, var_names, 4);
  QEV_2FLRNAM(nc, comps, nw, label, ids, unused, eq, eq_names, 4);
}
QEV_EXPORT void QEV_2FLXPP(I nc, const void*, QEV_NINE, int64_t* lv, int64_t* types) {
  tp::xpp(nc, QEV_IDX, lv, types);
}

QEV_EXPORT void QEV_2FLXSCL(I nc, const void*, QEV_NINE, int64_t* lv, double* scales) {
  tp::xscl(nc, QEV_IDX, lv, scales);
}
QEV_EXPORT void QEV_2FLRSCL(I nc, const void*, int64_t* eq, double* eq_scales) {
  tp::rscl(nc, eq, eq_scales);
}
QEV_EXPORT void QEV_2FLSCLX(I nc, const void*, QEV_NINE, int64_t* lv, double* x) {
  tp::sclx(nc, QEV_IDX, lv, x);
}
QEV_EXPORT void QEV_2FLUNSX(I nc, const void*, QEV_NINE, int64_t* lv, double* x) {
  tp::unsx(nc, QEV_IDX, lv, x);
}
QEV_EXPORT void QEV_2FLSCLR(I nc, const void*, int64_t* eq, double* res) { tp::sclr(nc, eq, res); }
QEV_EXPORT void QEV_2FLUNSR(I nc, const void*, int64_t* eq, double* res) { tp::unsr(nc, eq, res); }
// Forwards f1, hf, p and the indices along with scales, so unlike QEV_GFLSCLJ it can relate each
// value to its variable.
QEV_EXPORT void QEV_2FLSCLJ(I nc, I f1, I hf, I p, const void*, QEV_NINE, const double* scales,
                            int64_t* eq, int64_t* lv, int64_t* nz, double* values) {
  tp::sclj(nc, f1, hf, p, QEV_IDX, scales, eq, lv, nz, values);
}
// Forwards f1 and hf, which QEV_GFLXBND has no named counterpart for; upper comes before lower.
QEV_EXPORT void QEV_2FLXBND(I nc, const void*, I f1, I hf, const void*, QEV_NINE, const double* x,
                            int64_t* lv, double* upper, double* lower, double* step) {
  tp::xbnd(nc, f1, hf, QEV_IDX, x, lv, upper, lower, step);
}
