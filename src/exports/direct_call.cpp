// Exported routines of the direct-call relations (ENC, SMC): each a one-line
// forward. DIM and SPR are those of the phase property blocks.
#include "property_blocks/direct_call.h"
#include "exports/export.h"
#include "property_blocks/phase_property.h"
#include "qev/qev.h"

namespace props = qev::props;
using props::DirectFamily;

// Gives C callers the sizes, sparsity, residual and derivative routines of two relations, enthalpy
// as ENC and entropy as SMC, which differ only in the family constant handed to props::direct_res
// and props::direct_jac. Pointers go on without being read, so a null or a bad count reaches the
// props code as it came. Unnamed parameters hold their place in the argument list: C linkage puts
// no parameter types in the symbol, so removing one would shift the later arguments without a link
// error.
QEV_EXPORT void QEV_ENCDIM(const int64_t* nc, int64_t* eq, int64_t*, int64_t* nz) {
  props::dim(nc, eq, nz);
}
QEV_EXPORT void QEV_ENCSPR(const int64_t* nc, const int64_t* xi, const int64_t* pi,
                           const int64_t* ti, const int64_t* yi, int64_t* eq, int64_t*, int64_t* nz,
                           int64_t* rows, int64_t* cols) {
  props::spr(nc, xi, pi, ti, yi, eq, nz, rows, cols);
}
// The list has the same length as that of QEV_ENRES, but the slot after comps is ignored and x
// sits where the EN routine has its work array. An argument list built for one must therefore not
// be reused for the other.
QEV_EXPORT void QEV_ENCRES(const int64_t* nc, const int64_t* phase, const int64_t* method,
                           const int64_t* comps, const void*, const double* p, const double* t,
                           const double* y, const int64_t* diag, int64_t* eq, int64_t*, int64_t* nz,
                           const double* x, double* res) {
  props::direct_res(DirectFamily::enthalpy, nc, phase, method, comps, p, t, y, diag, eq, nz, x,
                    res);
}
// Ignores the slots after comps, after t (where the residual has y) and between pert and cpr
// (where QEV_ENJAC has cx), so the derivative code receives neither y nor cx.
QEV_EXPORT void QEV_ENCJAC(const int64_t* nc, const int64_t* phase, const int64_t* method,
                           const int64_t* comps, const void*, const double* p, const double* t,
                           const void*, const int64_t* diag, const double* pert, const void*,
                           const double* cpr, int64_t* eq, int64_t*, int64_t* nz, const double* x,
                           double* values) {
  props::direct_jac(DirectFamily::enthalpy, nc, phase, method, comps, p, t, diag, pert, cpr, eq, nz,
                    x, values);
}

QEV_EXPORT void QEV_SMCDIM(const int64_t* nc, int64_t* eq, int64_t*, int64_t* nz) {
  props::dim(nc, eq, nz);
}
QEV_EXPORT void QEV_SMCSPR(const int64_t* nc, const int64_t* xi, const int64_t* pi,
                           const int64_t* ti, const int64_t* yi, int64_t* eq, int64_t*, int64_t* nz,
                           int64_t* rows, int64_t* cols) {
  props::spr(nc, xi, pi, ti, yi, eq, nz, rows, cols);
}
QEV_EXPORT void QEV_SMCRES(const int64_t* nc, const int64_t* phase, const int64_t* method,
                           const int64_t* comps, const void*, const double* p, const double* t,
                           const double* y, const int64_t* diag, int64_t* eq, int64_t*, int64_t* nz,
                           const double* x, double* res) {
  props::direct_res(DirectFamily::entropy, nc, phase, method, comps, p, t, y, diag, eq, nz, x, res);
}
// Takes the same arguments in the same order as QEV_ENCJAC, so a change to one list has to be made
// in both.
QEV_EXPORT void QEV_SMCJAC(const int64_t* nc, const int64_t* phase, const int64_t* method,
                           const int64_t* comps, const void*, const double* p, const double* t,
                           const void*, const int64_t* diag, const double* pert, const void*,
                           const double* cpr, int64_t* eq, int64_t*, int64_t* nz, const double* x,
                           double* values) {
  props::direct_jac(DirectFamily::entropy, nc, phase, method, comps, p, t, diag, pert, cpr, eq, nz,
                    x, values);
}
