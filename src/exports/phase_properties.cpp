// Exported routines of the phase property blocks (EN, SM, VM, CP): each a
// forward into the shared family code. The four families have the same
// routines; CP's JAC and SET take a temperature scale besides.
#include "exports/export.h"
#include "property_blocks/phase_property.h"
#include "qev/qev.h"

namespace props = qev::props;
using props::Family;

// DIM, NAM, SPR and RES of family CODE.
#define QEV_PHASE_PROPERTY_COMMON(CODE, FAMILY)                                                    \
  QEV_EXPORT void QEV_##CODE##DIM(const int64_t* nc, int64_t* eq, int64_t*, int64_t* nz) {         \
    props::dim(nc, eq, nz);                                                                        \
  }                                                                                                \
  QEV_EXPORT void QEV_##CODE##NAM(const int64_t* nc, const int64_t* phase, const int64_t*,         \
                                  const int64_t* nw, int64_t* eq, int64_t*, int64_t* nz,           \
                                  const void*, const void*, int64_t* names) {                      \
    props::nam(FAMILY, nc, phase, nw, eq, nz, names);                                              \
  }                                                                                                \
  QEV_EXPORT void QEV_##CODE##SPR(const int64_t* nc, const int64_t* xi, const int64_t* pi,         \
                                  const int64_t* ti, const int64_t* yi, int64_t* eq, int64_t*,     \
                                  int64_t* nz, int64_t* rows, int64_t* cols) {                     \
    props::spr(nc, xi, pi, ti, yi, eq, nz, rows, cols);                                            \
  }                                                                                                \
  QEV_EXPORT void QEV_##CODE##RES(const int64_t* nc, const int64_t* phase, const int64_t* method,  \
                                  const int64_t* comps, const double* x, const double* p,          \
                                  const double* t, const double* y, const int64_t* diag,           \
                                  int64_t* eq, int64_t*, int64_t* nz, double* work, double* res) { \
    props::res(FAMILY, nc, phase, method, comps, x, p, t, y, diag, eq, nz, work, res);             \
  }

// JAC and SET of a family without a temperature scale (EN, SM, VM).
#define QEV_PHASE_PROPERTY_JAC_SET(CODE, FAMILY)                                                   \
  QEV_EXPORT void QEV_##CODE##JAC(                                                                 \
      const int64_t* nc, const int64_t* phase, const int64_t* method, const int64_t* comps,        \
      const double* x, const double* p, const double* t, const double*, const int64_t* diag,       \
      const double* pert, const double* cx, const double* cpr, int64_t* eq, int64_t*, int64_t* nz, \
      double* work, double* values) {                                                              \
    props::jac(FAMILY, nc, phase, method, comps, x, p, t, diag, pert, cx, cpr, nullptr, eq, nz,    \
               work, values);                                                                      \
  }                                                                                                \
  QEV_EXPORT void QEV_##CODE##SET(                                                                 \
      const int64_t* nc, const int64_t* phase, const int64_t* method, const int64_t* comps,        \
      const double* x, const double* p, const double* t, const double* y, const int64_t* xi,       \
      const int64_t* pi, const int64_t* ti, const int64_t* yi, const double* base,                 \
      const double* cx, const double* cpr, const int64_t* diag, const int64_t* nw,                 \
      const int64_t* mode, int64_t* eq, int64_t*, int64_t* nz, double* work, const void*,          \
      const void*, int64_t* names, int64_t* rows, int64_t* cols, double* res, double* values) {    \
    props::set(FAMILY, nc, phase, method, comps, x, p, t, y, xi, pi, ti, yi, base, cx, cpr,        \
               nullptr, diag, nw, mode, eq, nz, work, names, rows, cols, res, values);             \
  }

// Generates the C entry points of four property families over one shared implementation, with the
// Family constant telling props::nam, res, jac and set which property is meant. The code is pasted
// into the symbol, so EN and DIM give QEV_ENDIM. EN, SM and VM get four routines from the first
// macro and two from the second; CP gets the first four and has its last two written out, since
// they carry the extra argument ct. DIM and SPR receive no family, so their layout rests on the
// other arguments alone. Changing a macro's parameter list changes the interface of each family
// that uses it.
QEV_PHASE_PROPERTY_COMMON(EN, Family::enthalpy)
QEV_PHASE_PROPERTY_JAC_SET(EN, Family::enthalpy)

QEV_PHASE_PROPERTY_COMMON(SM, Family::entropy)
QEV_PHASE_PROPERTY_JAC_SET(SM, Family::entropy)

QEV_PHASE_PROPERTY_COMMON(VM, Family::volume)
QEV_PHASE_PROPERTY_JAC_SET(VM, Family::volume)

QEV_PHASE_PROPERTY_COMMON(CP, Family::heat_capacity)

QEV_EXPORT void QEV_CPJAC(const int64_t* nc, const int64_t* phase, const int64_t* method,
                          const int64_t* comps, const double* x, const double* p, const double* t,
                          const double*, const int64_t* diag, const double* pert, const double* cx,
                          const double* cpr, const double* ct, int64_t* eq, int64_t*, int64_t* nz,
                          double* work, double* values) {
  // The ct argument goes in the place where the other three families pass nullptr, so props::jac
  // sees a caller's ct only for heat capacity and must accept a null there for the others. The
  // unnamed double pointer between t and diag sits where QEV_CPRES has y and is not forwarded, so
  // the derivatives are computed without the current property value.
  props::jac(Family::heat_capacity, nc, phase, method, comps, x, p, t, diag, pert, cx, cpr, ct, eq,
             nz, work, values);
}

// This list is one argument longer than that of QEV_ENSET: ct stands between cpr and diag, and
// everything from diag on moves by one place. A caller that treats the four SET routines alike
// through one function pointer type would therefore pass diag as ct here.
QEV_EXPORT void QEV_CPSET(const int64_t* nc, const int64_t* phase, const int64_t* method,
                          const int64_t* comps, const double* x, const double* p, const double* t,
                          const double* y, const int64_t* xi, const int64_t* pi, const int64_t* ti,
                          const int64_t* yi, const double* base, const double* cx,
                          const double* cpr, const double* ct, const int64_t* diag,
                          const int64_t* nw, const int64_t* mode, int64_t* eq, int64_t*,
                          int64_t* nz, double* work, const void*, const void*, int64_t* names,
                          int64_t* rows, int64_t* cols, double* res, double* values) {
  // The order differs from the JAC call above: diag follows ct here but precedes pert there, so
  // arguments cannot be copied from one call to the other. Unlike JAC, this call does forward y,
  // along with the position arguments xi, pi, ti and yi. The unnamed slots, one between eq and nz
  // and two after work, are dropped.
  props::set(Family::heat_capacity, nc, phase, method, comps, x, p, t, y, xi, pi, ti, yi, base, cx,
             cpr, ct, diag, nw, mode, eq, nz, work, names, rows, cols, res, values);
}
