// Exported routines of the molecular-weight block: each a one-line forward.
#include "property_blocks/molecular_weight.h"
#include "exports/export.h"
#include "qev/qev.h"

namespace mw = qev::mw;

// Publishes the molecular-weight block under C names, with separate entries for sizes, names,
// sparsity, residual and derivatives and one SET entry that takes the arguments of them all. The
// unnamed pointer between eq and nz is ignored throughout, so a caller gets no value back in it.
QEV_EXPORT void QEV_MWDIM(const int64_t* nc, int64_t* eq, int64_t*, int64_t* nz) {
  mw::dim(nc, eq, nz);
}
QEV_EXPORT void QEV_MWNAM(const int64_t* nc, const int64_t*, const int64_t* nw, int64_t* eq,
                          int64_t*, int64_t* nz, const void*, const void*, int64_t* names) {
  mw::nam(nc, nw, eq, nz, names);
}
QEV_EXPORT void QEV_MWSPR(const int64_t* nc, const int64_t* xi, const int64_t* mi, int64_t* eq,
                          int64_t*, int64_t* nz, int64_t* rows, int64_t* cols) {
  mw::spr(nc, xi, mi, eq, nz, rows, cols);
}
QEV_EXPORT void QEV_MWRES(const int64_t* nc, const int64_t* comps, const double* x, const double* m,
                          int64_t* eq, int64_t*, int64_t* nz, double* work, double* res) {
  mw::res(nc, comps, x, m, eq, nz, work, res);
}
// The slot that holds m in QEV_MWRES is ignored here, so the derivatives are formed without the
// current m. The work array is writable in both routines.
QEV_EXPORT void QEV_MWJAC(const int64_t* nc, const int64_t* comps, const double* x, const double*,
                          int64_t* eq, int64_t*, int64_t* nz, double* work, double* values) {
  mw::jac(nc, comps, x, eq, nz, work, values);
}

// Lists m before xi and mi, and nw before mode; the two unnamed pointers after work are dropped.
QEV_EXPORT void QEV_MWSET(const int64_t* nc, const int64_t* comps, const double* x, const double* m,
                          const int64_t* xi, const int64_t* mi, const int64_t* nw,
                          const int64_t* mode, int64_t* eq, int64_t*, int64_t* nz, double* work,
                          const void*, const void*, int64_t* names, int64_t* rows, int64_t* cols,
                          double* res, double* values) {
  mw::set(nc, comps, x, m, xi, mi, nw, mode, eq, nz, work, names, rows, cols, res, values);
}
