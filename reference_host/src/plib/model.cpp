// The model library's numeric routines: phase properties, residuals,
// Jacobian values and phase initialisation of the flash of
// docs/property-model-library.md.
//
// The phase rows are functions of the library's own phase states:
// h^V(tV, pV, y), phi^V(tV, pV, y) and the liquid's at (tL, pL, x). The
// block evaluates PLIB_THERMO / PLIB_THERMO_DERIVS at its product state
// (T, p, x, y) and hands the results on; the residual and Jacobian routines
// use those values (and derivative blocks) for a phase whose temperature and
// pressure equal T and p exactly, and evaluate the phase at its own state
// otherwise, so residuals and Jacobian are the same functions of the
// variables at every state, converged or not.
#include <algorithm>
#include <cmath>

#include "plib_internal.h"
#include "refhost/plib.h"

namespace refhost {
namespace {

using plib_detail::kMaxN;
using plib_detail::PhaseResult;

int64_t method() { return plib_context().method; }

// The component list of the last property call in the open context: the
// residual and Jacobian routines are not given one and evaluate with it.
struct Components {
  int64_t n = -1;  // -1: none since PLIB_BEGIN
  int64_t numbers[kMaxN];
  void remember(int64_t count, const int64_t* comps) {
    n = count;
    std::copy(comps, comps + count, numbers);
  }
};
Components& components() {
  static Components instance;
  return instance;
}

// mid(0, VF, 1) and the one-sided slopes of the three kinked terms. The
// interior convention is the closed interval: at VF = 0 and VF = 1 the
// phase-fraction slope is 1 and both sum-row slopes are 0.
double beta(double vf) { return std::min(std::max(vf, 0.0), 1.0); }
double dbeta(double vf) { return (vf >= 0.0 && vf <= 1.0) ? 1.0 : 0.0; }
double dmin_vapour(double vf) { return vf < 0.0 ? 1.0 : 0.0; }   // min(VF, 0)
double dmin_liquid(double vf) { return vf > 1.0 ? -1.0 : 0.0; }  // min(1 - VF, 0)

// A phase's properties as the rows read them: the values and, for the
// Jacobian, the derivative blocks (layout of refhost/plib.h).
struct PhaseView {
  double h = 0, v = 0;
  const double* phi = nullptr;
  const double* dh = nullptr;
  const double* dv = nullptr;
  const double* dphi = nullptr;  // n consecutive blocks
};

PhaseView view_of(const PhaseResult& r) { return {r.h, r.v, r.phi, r.dh(), r.dv(), r.dphi(0)}; }

// Own-state results of the residual and Jacobian routines (large: static).
PhaseResult& own(Phase ph) {
  static PhaseResult vapour, liquid;
  return ph == Phase::vapour ? vapour : liquid;
}

// The block's value cells, read once.
struct Cells {
  int64_t n;
  double F, T, P, hP, vP, VF, V, tV, pV, hV, vV, sV, L, tL, pL, hL, vL, sL;
  const double *z, *y, *gV, *x, *gL;
};

Cells read_cells(int64_t n, const double* c_f, const double* c_t, const double* c_p,
                 const double* c_hp, const double* c_vp, const double* c_z, const double* c_vf,
                 const double* c_vtot, const double* c_vt, const double* c_vpr, const double* c_vh,
                 const double* c_vv, const double* c_y, const double* c_vs, const double* c_vg,
                 const double* c_ltot, const double* c_lt, const double* c_lpr, const double* c_lh,
                 const double* c_lv, const double* c_x, const double* c_ls, const double* c_lg) {
  return {n,     *c_f,    *c_t,  *c_p,   *c_hp, *c_vp, *c_vf, *c_vtot, *c_vt, *c_vpr, *c_vh, *c_vv,
          *c_vs, *c_ltot, *c_lt, *c_lpr, *c_lh, *c_lv, *c_ls, c_z,     c_y,   c_vg,   c_x,   c_lg};
}

#define PLIB_CELL_ARGS                                                                            \
  c_f, c_t, c_p, c_hp, c_vp, c_z, c_vf, c_vtot, c_vt, c_vpr, c_vh, c_vv, c_y, c_vs, c_vg, c_ltot, \
      c_lt, c_lpr, c_lh, c_lv, c_x, c_ls, c_lg

// Writes the two phases' values (and blocks) in the caller's layout.
void publish(const PhaseResult& liq, const PhaseResult& vap, int64_t n, double* a, double* b,
             double* gl, double* gv, double* work2) {
  a[1] = liq.v;
  a[2] = liq.h;
  b[1] = vap.v;
  b[2] = vap.h;
  for (int64_t i = 0; i < n; ++i) {
    gl[i] = liq.phi[i];
    gv[i] = vap.phi[i];
  }
  if (!work2) return;
  const int64_t w = n + 2;
  auto copy = [&](int64_t k, const double* src) { std::copy(src, src + w, work2 + k * w); };
  copy(plib_blocks::vapour_volume, vap.dv());
  copy(plib_blocks::liquid_volume, liq.dv());
  copy(plib_blocks::vapour_enthalpy, vap.dh());
  copy(plib_blocks::liquid_enthalpy, liq.dh());
  for (int64_t i = 1; i <= n; ++i) {
    copy(plib_blocks::vapour_fugacity(i), vap.dphi(i - 1));
    copy(plib_blocks::liquid_fugacity(n, i), liq.dphi(i - 1));
  }
}

// Properties of both phases at (t, p, x, y) into the caller's arrays.
void thermo_at(int64_t n, const int64_t* comps, const double* x, const double* y, double t,
               double p, double* a, double* b, double* gl, double* gv, double* work2,
               int64_t* ierr) {
  if (n < 0 || n > kMaxN) {
    a[1] = a[2] = b[1] = b[2] = 0.0;
    for (int64_t i = 0; i < n; ++i) gl[i] = gv[i] = 1.0;
    *ierr = 1;
    return;
  }
  components().remember(n, comps);
  PhaseResult& liq = own(Phase::liquid);
  PhaseResult& vap = own(Phase::vapour);
  const bool ok_l = plib_detail::evaluate(Phase::liquid, t, p, x, n, comps, method(), &liq);
  const bool ok_v = plib_detail::evaluate(Phase::vapour, t, p, y, n, comps, method(), &vap);
  publish(liq, vap, n, a, b, gl, gv, work2);
  *ierr = (ok_l && ok_v) ? 0 : 1;
}

}  // namespace

void PropertyLibrary::begin(const int64_t*, const int64_t*) { components().n = -1; }
void PropertyLibrary::end() { components().n = -1; }

void PropertyLibrary::thermo(const int64_t*, const int64_t*, const int64_t* n, const int64_t* comps,
                             const double* x, const double* y, const double* t, const double* p,
                             double* a, double* b, double* gl, double* gv, double*, double*,
                             int64_t* ierr) {
  thermo_at(*n, comps, x, y, *t, *p, a, b, gl, gv, nullptr, ierr);
}

void PropertyLibrary::thermo_derivs(const int64_t*, const int64_t*, const int64_t* n,
                                    const int64_t* comps, const double* x, const double* y,
                                    const double* t, const double* p, double* a, double* b,
                                    double* gl, double* gv, double*, double* work2, int64_t* ierr) {
  const bool fits = *n >= 0 && *n <= kMaxN;
  thermo_at(*n, comps, x, y, *t, *p, a, b, gl, gv, fits ? work2 : nullptr, ierr);
  if (!fits) std::fill(work2, work2 + (2 * *n + 4) * (*n + 2), 0.0);
}

namespace {

// The phase's properties at its own state: the block's values when the
// phase sits exactly at the product state they were evaluated at, else a
// fresh evaluation with the components of the context's property call.
PhaseView phase_view(Phase ph, const Cells& s, const PhaseView& passed, bool* ok) {
  const bool vap = ph == Phase::vapour;
  const double t = vap ? s.tV : s.tL, p = vap ? s.pV : s.pL;
  if (t == s.T && p == s.P) return passed;
  const Components& c = components();
  if (c.n != s.n) {  // no property call with this flash in the context
    *ok = false;
    return passed;
  }
  PhaseResult& r = own(ph);
  if (!plib_detail::evaluate(ph, t, p, vap ? s.y : s.x, s.n, c.numbers, method(), &r)) *ok = false;
  return view_of(r);
}

}  // namespace

void PropertyLibrary::flash(const int64_t* n_, const int64_t*, const int64_t*, const int64_t*,
                            const int64_t* row_h, const int64_t* row_v, int64_t* eq_counter,
                            const int64_t*, const int64_t*, double* residuals, PLIB_VALUE_CELLS,
                            const double* a2, const double* b2, const double* a3, const double* b3,
                            const double* gl, const double* gv, double*, double*, double*,
                            const int64_t*, const int64_t*, double*, const int64_t*, const int64_t*,
                            int64_t* ierr) {
  (void)c_w1, (void)c_w2, (void)c_w3, (void)c_w4, (void)c_w5, (void)c_w6, (void)c_w7, (void)c_w8,
      (void)c_w9;
  const int64_t n = *n_;
  const int64_t neq = plib_sizes(n).equations;
  double* r = residuals + (*eq_counter - 1);  // r[0] is row V + 1
  if (n < 0 || n > kMaxN) {
    residuals[*row_h - 1] = residuals[*row_v - 1] = 0.0;
    std::fill(r, r + neq, 0.0);
    *eq_counter += neq - 1;
    *ierr = 1;
    return;
  }
  const Cells s = read_cells(n, PLIB_CELL_ARGS);
  bool ok = true;
  const PhaseView vap = phase_view(Phase::vapour, s, {*b3, *b2, gv}, &ok);
  const PhaseView liq = phase_view(Phase::liquid, s, {*a3, *a2, gl}, &ok);
  const double bt = beta(s.VF);

  residuals[*row_h - 1] = s.hP - (bt * s.hV + (1.0 - bt) * s.hL);
  residuals[*row_v - 1] = s.vP - (bt * s.vV + (1.0 - bt) * s.vL);
  int64_t k = 0;
  // Vapour section.
  r[k++] = s.V - s.L - (2.0 * bt - 1.0) * s.F;
  r[k++] = s.tV - s.T;
  r[k++] = s.pV - s.P;
  r[k++] = s.hV - vap.h;
  r[k++] = s.vV - vap.v;
  double sum_y = 0.0, sum_x = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    r[k++] = s.z[i] - bt * s.y[i] - (1.0 - bt) * s.x[i];
    sum_y += s.y[i];
    sum_x += s.x[i];
  }
  r[k++] = s.sV - sum_y + std::min(s.VF, 0.0);
  for (int64_t i = 0; i < n; ++i) r[k++] = s.gV[i] - vap.phi[i];
  // Liquid section.
  r[k++] = s.F - s.V - s.L;
  r[k++] = s.tL - s.T;
  r[k++] = s.pL - s.P;
  r[k++] = s.hL - liq.h;
  r[k++] = s.vL - liq.v;
  for (int64_t i = 0; i < n; ++i) r[k++] = s.y[i] * s.gV[i] - s.x[i] * s.gL[i];
  r[k++] = s.sV - sum_x + std::min(1.0 - s.VF, 0.0);
  for (int64_t i = 0; i < n; ++i) r[k++] = s.gL[i] - liq.phi[i];
  // Closing row.
  r[k++] = s.sL - 1.0;
  *eq_counter += neq - 1;
  *ierr = ok ? 0 : 1;
}

void PropertyLibrary::flash_jac(
    const int64_t* n_, const int64_t*, const int64_t*, const int64_t*, const int64_t*,
    const int64_t* pos_h, const int64_t*, const int64_t* pos_v, int64_t* eq_counter, const int64_t*,
    const int64_t*, const int64_t*, double* values, const int64_t*, int64_t* nz_counter,
    PLIB_VALUE_CELLS, const double* a2, const double* d_a2, const double* b2, const double* d_b2,
    const double* a3, const double* d_a3, const double* b3, const double* d_b3, const double* gl,
    const double* d_gl, const double* gv, const double* d_gv, const double*, const double*,
    const double*, const double*, const double*, const double*, const int64_t*, const int64_t*,
    const double*, const double*, const int64_t*, int64_t* ierr) {
  (void)c_w1, (void)c_w2, (void)c_w3, (void)c_w4, (void)c_w5, (void)c_w6, (void)c_w7, (void)c_w8,
      (void)c_w9;
  const int64_t n = *n_;
  const PlibSizes sizes = plib_sizes(n);
  const int64_t own_nz = sizes.nonzeros - 8;
  double* hrow = values + *pos_h;  // hrow[0] is entry P_H + 1
  double* vrow = values + *pos_v;
  double* out = values + *nz_counter;
  if (n < 0 || n > kMaxN) {
    std::fill(hrow, hrow + 4, 0.0);
    std::fill(vrow, vrow + 4, 0.0);
    std::fill(out, out + own_nz, 0.0);
    *nz_counter += own_nz;
    *eq_counter += sizes.equations;
    *ierr = 1;
    return;
  }
  const Cells s = read_cells(n, PLIB_CELL_ARGS);
  bool ok = true;
  const PhaseView vap = phase_view(Phase::vapour, s, {*b3, *b2, gv, d_b3, d_b2, d_gv}, &ok);
  const PhaseView liq = phase_view(Phase::liquid, s, {*a3, *a2, gl, d_a3, d_a2, d_gl}, &ok);
  const double bt = beta(s.VF), dbt = dbeta(s.VF);
  const int64_t w = n + 2;

  hrow[0] = 1.0;
  hrow[1] = -dbt * (s.hV - s.hL);
  hrow[2] = -bt;
  hrow[3] = -(1.0 - bt);
  vrow[0] = 1.0;
  vrow[1] = -dbt * (s.vV - s.vL);
  vrow[2] = -bt;
  vrow[3] = -(1.0 - bt);

  int64_t k = 0;
  // A row "variable - property(t, p, c)": -d/dt, -d/dp, -d/dc_j, then 1.
  auto property_row = [&](const double* block) {
    for (int64_t j = 0; j < w; ++j) out[k++] = -block[j];
    out[k++] = 1.0;
  };
  auto state_rows = [&](const PhaseView& ph) {
    out[k++] = 1.0, out[k++] = -1.0;  // temperature
    out[k++] = 1.0, out[k++] = -1.0;  // pressure
    property_row(ph.dh);
    property_row(ph.dv);
  };
  // Vapour section.
  out[k++] = 1.0, out[k++] = -2.0 * dbt * s.F, out[k++] = -(2.0 * bt - 1.0), out[k++] = -1.0;
  state_rows(vap);
  for (int64_t i = 0; i < n; ++i) {
    out[k++] = 1.0;
    out[k++] = -dbt * (s.y[i] - s.x[i]);
    out[k++] = -bt;
    out[k++] = -(1.0 - bt);
  }
  out[k++] = 1.0;
  for (int64_t j = 0; j < n; ++j) out[k++] = -1.0;
  out[k++] = dmin_vapour(s.VF);
  for (int64_t i = 0; i < n; ++i) property_row(vap.dphi + i * w);
  // Liquid section.
  out[k++] = 1.0, out[k++] = -1.0, out[k++] = -1.0;
  state_rows(liq);
  for (int64_t i = 0; i < n; ++i) {
    out[k++] = s.gV[i];
    out[k++] = s.y[i];
    out[k++] = -s.gL[i];
    out[k++] = -s.x[i];
  }
  out[k++] = 1.0;
  for (int64_t j = 0; j < n; ++j) out[k++] = -1.0;
  out[k++] = dmin_liquid(s.VF);
  for (int64_t i = 0; i < n; ++i) property_row(liq.dphi + i * w);
  // Closing row.
  out[k++] = 1.0;

  *nz_counter += own_nz;
  *eq_counter += sizes.equations;
  *ierr = ok ? 0 : 1;
}

namespace {

// Successive substitution of the incipient phase at fixed (t, p): the
// present phase's composition c is held, the incipient one w is driven to
// w_i = c_i phi_present_i / phi_incipient_i(w). A component whose divisor is
// 0 keeps its entry. Stops when no entry moves by more than 1e-13 of the
// largest, after 50 rounds, or when an evaluation fails or gives a
// non-finite entry (then w keeps its last finite values).
void substitute(Phase incipient, double t, double p, const double* c, double* w, int64_t n,
                const int64_t* comps) {
  const Phase present = incipient == Phase::vapour ? Phase::liquid : Phase::vapour;
  PhaseResult& pres = own(present);
  PhaseResult& inc = own(incipient);
  if (!plib_detail::evaluate(present, t, p, c, n, comps, method(), &pres)) return;
  for (int round = 0; round < 50; ++round) {
    if (!plib_detail::evaluate(incipient, t, p, w, n, comps, method(), &inc)) return;
    double next[kMaxN], largest = 0.0, moved = 0.0;
    for (int64_t i = 0; i < n; ++i) {
      next[i] = inc.phi[i] != 0.0 ? c[i] * pres.phi[i] / inc.phi[i] : w[i];
      if (!std::isfinite(next[i])) return;
      largest = std::max(largest, std::fabs(next[i]));
      moved = std::max(moved, std::fabs(next[i] - w[i]));
    }
    std::copy(next, next + n, w);
    if (moved <= 1e-13 * largest) return;
  }
}

}  // namespace

// Starting values of the library's variables from what the block's
// initialisation left: the product state (F, T, p, z), the vapour fraction
// and the phase compositions (for a single-phase result, the block's
// estimate of the incipient phase with VF outside 0 .. 1).
//   VF <= 0 (all liquid): x := z; y is refined by substitution to the
//     incipient vapour y_i = x_i phiL_i / phiV_i(y); VF := min(sum y - 1, 0).
//   VF >= 1 (all vapour): y := z; x likewise; VF := max(2 - sum x, 1).
//   0 < VF < 1: x and y are kept.
// Then tV = tL = T, pV = pL = p, the phase properties at those states,
// V = beta F and L = F - V, the common sum sV from the vapour sum row and
// sL = 1 (the closing row), and the product enthalpy and molar volume from
// rows H and V, so every row but the equilibria, the balances and the liquid
// sum row (exact for a converged flash of the same model) holds.
void PropertyLibrary::phase_init(
    const int64_t*, const int64_t*, const int64_t* n_, const int64_t* comps, const int64_t*,
    const int64_t*, const int64_t*, void*, void*, void*, double* c_f, double* c_t, double* c_p,
    double* c_hp, double* c_vp, double* c_z, double* c_vf, double*, double* c_vtot, double* c_vt,
    double* c_vpr, double* c_vh, double* c_vv, double* c_y, double* c_vs, double* c_vg,
    double* c_ltot, double* c_lt, double* c_lpr, double* c_lh, double* c_lv, double* c_x,
    double* c_ls, double* c_lg, double*, double*, double*, double*, double*, double*, double*,
    double*, double*, double*, void*, const double*, double* a, double* b, double* gl, double* gv,
    double*, double*, void*, const int64_t*, const int64_t*, int64_t* ierr) {
  const int64_t n = *n_;
  if (n < 0 || n > kMaxN) {
    *ierr = 1;
    return;
  }
  const double T = *c_t, P = *c_p;
  double vf = *c_vf;
  if (vf <= 0.0) {
    std::copy(c_z, c_z + n, c_x);
    substitute(Phase::vapour, T, P, c_x, c_y, n, comps);
    double sum = 0.0;
    for (int64_t i = 0; i < n; ++i) sum += c_y[i];
    vf = std::min(sum - 1.0, 0.0);
  } else if (vf >= 1.0) {
    std::copy(c_z, c_z + n, c_y);
    substitute(Phase::liquid, T, P, c_y, c_x, n, comps);
    double sum = 0.0;
    for (int64_t i = 0; i < n; ++i) sum += c_x[i];
    vf = std::max(2.0 - sum, 1.0);
  }
  *c_vf = vf;

  *c_vt = *c_lt = T;
  *c_vpr = *c_lpr = P;
  int64_t err = 0;
  thermo_at(n, comps, c_x, c_y, T, P, a, b, gl, gv, nullptr, &err);
  const PhaseResult& vap = own(Phase::vapour);
  const PhaseResult& liq = own(Phase::liquid);
  *c_vh = vap.h;
  *c_vv = vap.v;
  *c_lh = liq.h;
  *c_lv = liq.v;
  std::copy(vap.phi, vap.phi + n, c_vg);
  std::copy(liq.phi, liq.phi + n, c_lg);

  const double bt = beta(vf);
  *c_vtot = bt * *c_f;
  *c_ltot = *c_f - *c_vtot;
  double sum_y = 0.0;
  for (int64_t i = 0; i < n; ++i) sum_y += c_y[i];
  *c_vs = sum_y - std::min(vf, 0.0);
  *c_ls = 1.0;
  *c_hp = bt * vap.h + (1.0 - bt) * liq.h;
  *c_vp = bt * vap.v + (1.0 - bt) * liq.v;
  *ierr = err;
}

}  // namespace refhost
