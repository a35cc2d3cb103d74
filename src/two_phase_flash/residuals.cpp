// Residuals of the two-phase flash block: the host's K-values at the
// Rachford-Rice compositions, the algebraic split and balances, the
// complementarity products and the enthalpy flows.
#include "host/services.h"
#include "protocol/array1.h"
#include "two_phase_flash/messages.h"
#include "two_phase_flash/two_phase_flash.h"

namespace qev::two_phase {
namespace {
// A sum at or below this skips its normalisation, so nothing is divided by zero and the
// composition buffer keeps what it held.
constexpr double kTiny = 1e-30;
}  // namespace

void res(const int64_t* nc, const int64_t* method, const int64_t* comps, const int64_t* f1,
         const int64_t* hf, const int64_t* p, const int64_t* diag, const Indices& idx,
         const double* xv, int64_t* lv, int64_t* eq, double* ywork, double* xwork,
         double* residuals) noexcept {
  // Cells handed to the host services.
  static int64_t flag, ierr;
  static double h_vap, h_liq, unread;

  const int64_t n = *nc;
  // The layout is built from the incoming counter, so it must be taken before *lv moves past the
  // block's locals.
  const Layout L = layout(n, idx, *lv);
  *lv = L.end();
  const Array1<const double> x(xv);
  Array1 y_out(ywork), x_out(xwork), r(residuals);
  const int64_t e0 = *eq;
  const int64_t fp = position(*f1), pp = position(*p);
  const double* tcell = x.at(L.t);
  const double* pcell = x.at(pp);
  auto F = [&](int64_t i) { return x(fp + i - 1); };
  auto K = [&](int64_t i) { return x(L.k1 + i - 1); };
  auto R = [&](int64_t i) { return x(L.r1 + i - 1); };
  const double vf = x(L.vf);

  double sf = 0.0;
  for (int64_t i = 1; i <= n; ++i) sf += F(i);
  if (sf > kTiny) {
    double sk = 0.0, sr = 0.0;
    // K·R·F and R·F lack the phase fractions vf and 1 - vf. Normalising cancels such a common
    // factor, so both compositions exist even when one phase has vanished.
    for (int64_t i = 1; i <= n; ++i) sk += K(i) * R(i) * F(i);
    if (sk > kTiny) {
      for (int64_t i = 1; i <= n; ++i) y_out(i) = K(i) * R(i) * F(i) / sk;
    }
    for (int64_t i = 1; i <= n; ++i) sr += R(i) * F(i);
    if (sr > kTiny) {
      for (int64_t i = 1; i <= n; ++i) x_out(i) = R(i) * F(i) / sr;
    }
  }

  // KVALRES: the host writes its K-values straight into the residual rows.
  flag = 1;
  // ywork and xwork are the buffers just filled through y_out and x_out. The call has to come
  // before the loop that subtracts the K variables from these rows.
  host::kvalues(tcell, pcell, xwork, ywork, nc, comps, method, diag, &flag, r.at(e0 + 1), &unread,
                &ierr);
  if (ierr != 0) report("2FLR", Service::kvalues, *diag, *tcell, *pcell);
  auto row = [&](int64_t relative) -> double& { return r(e0 + relative); };
  auto single = [&](Row kind) -> double& { return row(single_row(kind, n)); };
  for (int64_t i = 1; i <= n; ++i) row(kvalue_row(i)) -= K(i);

  for (int64_t i = 1; i <= n; ++i) {
    // With vf = 0.5, K = 3 and F = 2 this row vanishes at R = 1 / (1.5 + 0.5) = 0.5; the split
    // rows then vanish at 1.5 vapour and 0.5 liquid, which add up to F.
    row(rpdf_row(i, n)) = 1.0 - R(i) * (vf * K(i) + (1.0 - vf));
    row(vapour_split_row(i, n)) = x(L.v1 + i - 1) - vf * K(i) * R(i) * F(i);
    row(liquid_split_row(i, n)) = x(L.l1 + i - 1) - (1.0 - vf) * R(i) * F(i);
  }
  const double v = x(L.v), l = x(L.l), phi = x(L.phi), u = x(L.u), w = x(L.w);
  single(Row::phase_balance) = v - vf * (v + l);
  single(Row::total_balance) = v + l - sf;
  double rr = 0.0;
  for (int64_t i = 1; i <= n; ++i) rr += (K(i) * R(i) - R(i)) * F(i);
  single(Row::phi) = phi - rr;
  // Solved with the two products below: for 0 < vf < 1 both slacks are zero and so is phi; at vf =
  // 1 phi = u, at vf = 0 phi = -w.
  single(Row::split) = phi - u + w;
  single(Row::upper) = u * (1.0 - vf);
  single(Row::lower) = w * vf;

  double sv = 0.0, sl = 0.0;
  for (int64_t i = 1; i <= n; ++i) sv += x(L.v1 + i - 1);
  // The buffer now takes the composition of the flow variables. Without vapour flow it keeps the
  // earlier one for the enthalpy call.
  if (sv > kTiny) {
    for (int64_t i = 1; i <= n; ++i) y_out(i) = x(L.v1 + i - 1) / sv;
  }
  host::enthalpy(host::Phase::vapour, tcell, pcell, ywork, nc, comps, method, diag, &flag, &h_vap,
                 &unread, &ierr);
  if (ierr != 0) report("2FLR", Service::vapour_enthalpy, *diag, *tcell, *pcell);
  single(Row::vapour_enthalpy_flow) = sv * h_vap - x(L.hv);

  for (int64_t i = 1; i <= n; ++i) sl += x(L.l1 + i - 1);
  if (sl > kTiny) {
    for (int64_t i = 1; i <= n; ++i) x_out(i) = x(L.l1 + i - 1) / sl;
  }
  host::enthalpy(host::Phase::liquid, tcell, pcell, xwork, nc, comps, method, diag, &flag, &h_liq,
                 &unread, &ierr);
  if (ierr != 0) report("2FLR", Service::liquid_enthalpy, *diag, *tcell, *pcell);
  single(Row::liquid_enthalpy_flow) = sl * h_liq - x(L.hl);

  // Heat added counts as positive: sf = 2, a feed enthalpy of 10 and phase enthalpy flows
  // totalling 50 need a duty of 30.
  single(Row::energy) = x(L.hv) + x(L.hl) - sf * x(position(*hf)) - x(L.q);
  *eq = e0 + equations(n);
}

}  // namespace qev::two_phase
