// Jacobian values of the two-phase flash block, in the sparsity order: the
// K-value rows and the enthalpy-flow rows from the two derivative routines,
// the algebraic rows analytically, the complementarity rows with a small
// regularising term near the corner where the vapour fraction meets a bound
// with a zero slack.
#include <cassert>
#include <cmath>
#include <initializer_list>

#include "protocol/array1.h"
#include "protocol/instruction_set.h"
#include "protocol/protocol.h"
#include "two_phase_flash/two_phase_flash.h"

namespace qev::two_phase {
namespace {

// The writes below follow for_each_nonzero (layout.h) row by row. With
// assertions on (the Debug and sanitizer builds), every row's first value is
// checked to land where the walk puts that row's first entry: `written` is
// the number of values of the block written before it.
void expect_row_start([[maybe_unused]] const Layout& L, [[maybe_unused]] int64_t row,
                      [[maybe_unused]] int64_t written) noexcept {
  assert(first_entry_of_row(L, row) == written + 1 && "Jacobian write order");
}

// The routine itself, compiled into its baseline and its AVX2 version
// (protocol/instruction_set.h).
QEV_INLINED inline void jac_body(const int64_t* nc, const int64_t* method, const int64_t* comps,
                                 const int64_t* f1, const int64_t* hf, const int64_t* p,
                                 const int64_t* diag, const double* a, const Indices& idx,
                                 const double* xv, const double* scales, int64_t* eq, int64_t* lv,
                                 int64_t* nz, double* ywork, double* xwork,
                                 double* values) noexcept {
  // Positions handed to the derivative routines and the cells they return.
  static int64_t tpos, v1pos, l1pos, r1pos, k1pos, ppos, fpos, phase;
  static int64_t pf, pp, pt, pr, pk, len, ef, ep, et;

  const int64_t n = *nc;
  const Layout L = layout(n, idx, *lv);
  *lv = L.end();
  const int64_t z0 = *nz, e0 = *eq;
  const Array1<const double> x(xv), s(scales);
  const Array1 out(values);
  tpos = L.t, v1pos = L.v1, l1pos = L.l1, r1pos = L.r1, k1pos = L.k1;
  ppos = position(*p), fpos = position(*f1);
  auto F = [&](int64_t i) QEV_INLINED { return x(fpos + i - 1); };
  auto K = [&](int64_t i) QEV_INLINED { return x(L.k1 + i - 1); };
  auto R = [&](int64_t i) QEV_INLINED { return x(L.r1 + i - 1); };
  double sf = 0.0;
  for (int64_t i = 1; i <= n; ++i) sf += F(i);

  // KVALRES: the host's derivatives, lent the 4NC values after the rows as
  // scratch, then -1 on each row's own K-value.
  const int64_t kvalue_end = z0 + n * kvalue_row_length(n);
  dkvldx(nc, method, comps, diag, a, &fpos, &r1pos, &k1pos, &ppos, &tpos, xv, scales, eq, nz, ywork,
         xwork, out.at(kvalue_end + 1), values, &pf, &pp, &pt, &pr, &pk, &len);
  for (int64_t i = 1; i <= n; ++i) out(pk + (i - 1) * len + (i - 1)) -= 1.0;

  int64_t k = kvalue_end;
  auto put = [&](double v) QEV_INLINED { out(++k) = v; };
  auto starts = [&](int64_t row) QEV_INLINED { expect_row_start(L, row, k - z0); };
  for (int64_t i = 1; i <= n; ++i) expect_row_start(L, kvalue_row(i), (i - 1) * len);
  const double vf = x(L.vf);
  for (int64_t i = 1; i <= n; ++i) {  // RPDFRES
    starts(rpdf_row(i, n));
    put(-(K(i) - 1.0) * R(i));
    put(-R(i) * vf);
    put(-(1.0 - vf) - K(i) * vf);
  }
  for (int64_t i = 1; i <= n; ++i) {  // VPHSEQL, LPHSEQL
    starts(vapour_split_row(i, n));
    put(-vf * K(i) * R(i));
    put(1.0);
    put(-K(i) * R(i) * F(i));
    put(-vf * R(i) * F(i));
    put(-vf * K(i) * F(i));
    starts(liquid_split_row(i, n));
    put(-(1.0 - vf) * R(i));
    put(1.0);
    put(R(i) * F(i));
    put(-(1.0 - vf) * F(i));
  }
  const double v = x(L.v), l = x(L.l), phi = x(L.phi), u = x(L.u), w = x(L.w);
  starts(single_row(Row::phase_balance, n));
  put(1.0 - vf), put(-vf), put(-(v + l));  // PHSMBAL
  starts(single_row(Row::total_balance, n));
  for (int64_t i = 1; i <= n; ++i) put(-1.0);  // TOTMBAL
  put(1.0), put(1.0);
  starts(single_row(Row::phi, n));
  put(1.0);  // PHIFRES
  for (int64_t i = 1; i <= n; ++i) {
    put(-(K(i) - 1.0) * R(i));
    put(-R(i) * F(i));
    put(-(K(i) - 1.0) * F(i));
  }
  starts(single_row(Row::split, n));
  put(1.0), put(-1.0), put(1.0);  // COMPRES

  // UPRES and LORES: exact derivatives plus the regularising terms.
  const double sv = s(L.vf);
  const double eu = std::exp(-(1.0 - vf) / sv - u / s(L.u));
  const double ew = std::exp(-vf / sv - w / s(L.w));
  const double mp = std::fmax(std::fabs(phi), s(L.phi));
  const double mv = std::fmax(std::fabs(vf), sv);
  const double da = *a;
  starts(single_row(Row::upper, n));
  if (phi >= 0.0) {
    put(-u - da * mp * eu), put(1.0 - vf);
    starts(single_row(Row::lower, n));
    put(w), put(vf + da * mv * ew);
  } else {
    put(-u), put(1.0 - vf + da * mv * eu);
    starts(single_row(Row::lower, n));
    put(w + da * mp * ew), put(vf);
  }

  // VAPENFL and LIQENFL: each lends the NC values from its enthalpy-flow
  // entry on as the routine's scratch; all of them are written afterwards.
  for (const int64_t flag : {int64_t{1}, int64_t{2}}) {
    phase = flag;
    starts(single_row(flag == 1 ? Row::vapour_enthalpy_flow : Row::liquid_enthalpy_flow, n));
    const int64_t row_start = k;
    *nz = row_start;
    denfldx(nc, &phase, method, comps, diag, a, flag == 1 ? &v1pos : &l1pos, &ppos, &tpos, xv, eq,
            nz, flag == 1 ? ywork : xwork, out.at(row_start + n + 3), values, &ef, &ep, &et);
    k = row_start + n + 2;
    put(-1.0);
  }

  starts(single_row(Row::energy, n));
  for (int64_t i = 1; i <= n; ++i) put(-x(position(*hf)));  // ENERBAL
  put(-sf), put(-1.0), put(1.0), put(1.0);
  assert(k == z0 + nonzeros(n) && "Jacobian write count");

  *eq = e0 + equations(n);
  *nz = z0 + nonzeros(n);
}

}  // namespace

void jac(const int64_t* nc, const int64_t* method, const int64_t* comps, const int64_t* f1,
         const int64_t* hf, const int64_t* p, const int64_t* diag, const double* a,
         const Indices& idx, const double* xv, const double* scales, int64_t* eq, int64_t* lv,
         int64_t* nz, double* ywork, double* xwork, double* values) noexcept {
  instruction_set::active_version<jac_body>()(nc, method, comps, f1, hf, p, diag, a, idx, xv,
                                              scales, eq, lv, nz, ywork, xwork, values);
}

}  // namespace qev::two_phase
