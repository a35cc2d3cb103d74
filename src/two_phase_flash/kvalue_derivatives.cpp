// The K-value rows of the two-phase flash Jacobian: forward differences of
// the host's K-values through the Rachford-Rice compositions, each perturbed
// composition obtained from the base one by an O(NC) update.
//
// The routine's own work is O(NC) per host call over about 3·NC² non-zeros,
// so its inner loops are the cost of the whole Jacobian: between two host
// calls one pass over the components writes the column of the call just
// made and makes the compositions of the next one from the base ones
// (docs/performance.md).
#include <cmath>

#include "host/diagnostics.h"
#include "host/services.h"
#include "protocol/array1.h"
#include "protocol/instruction_set.h"
#include "protocol/protocol.h"
#include "qev/host_services.h"
#include "two_phase_flash/two_phase_flash.h"

namespace qev::two_phase {
namespace {

constexpr double kTiny = 1e-30;

void report_failure(int64_t diag, double t, double p) noexcept {
  host::report_conditions(host::RoutineId{"QEV_", "DKVL"}, host::property_group(diag),
                          "ERROR IN EQUILIBRIUM K-VALUE EVALUATION. CONDITIONS", t, p, ".  K-VALUE",
                          "DERIVATIVES PASSED TO SOLVER WILL NOT BE ACCURATE.");
}

// Adding `amount` to the unnormalised amount of member j of a composition
// normalised by `sum` takes every other member c_m to c_m·sum / total and
// member j to (amount + c_j·sum) / total, total = sum + amount; each member
// is rounded as that product and quotient. A total not above 1e-30 leaves
// the composition as it is (sum = total = 1, no member of its own).
struct Update {
  int64_t j = 0;  // 0: no member of its own
  double amount = 0.0, sum = 1.0, total = 1.0;
};
QEV_INLINED inline Update update(int64_t j, double amount, double sum) noexcept {
  const double total = sum + amount;
  if (!(total > kTiny)) return {};
  return {j, amount, sum, total};
}
QEV_INLINED inline void finish(double* c, const double* base, const Update& u) noexcept {
  if (u.j > 0) c[u.j - 1] = (u.amount + base[u.j - 1] * u.sum) / u.total;
}

// The pass between two host calls, for m = 0..n-1: the column at `col`
// (stride len) from the last call's K-values kp over step h, when `write`;
// y from the base vapour composition; x from the base liquid one when
// `move_x`.
template <bool write, bool move_x>
QEV_INLINED inline void pass(int64_t n, double* __restrict col, int64_t len,
                             const double* __restrict kp, const double* __restrict k0, double h,
                             double* __restrict y, const double* __restrict by, const Update& yu,
                             double* __restrict x, const double* __restrict bx,
                             const Update& xu) noexcept {
  const double ys = yu.sum, yt = yu.total, xs = xu.sum, xt = xu.total;
#pragma GCC unroll 2
  for (int64_t m = 0; m < n; ++m) {
    if constexpr (write) col[m * len] = (kp[m] - k0[m]) / h;
    y[m] = by[m] * ys / yt;
    if constexpr (move_x) x[m] = bx[m] * xs / xt;
  }
}

QEV_INLINED inline void write_column(int64_t n, double* __restrict col, int64_t len,
                                     const double* __restrict kp, const double* __restrict k0,
                                     double h) noexcept {
#pragma GCC unroll 2
  for (int64_t m = 0; m < n; ++m) col[m * len] = (kp[m] - k0[m]) / h;
}

// The routine itself, compiled into its baseline and its AVX2 version
// (protocol/instruction_set.h).
QEV_INLINED inline void dkvldx_body(const int64_t* nc, const int64_t* method, const int64_t* comps,
                                    const int64_t* diag, const double* a, const int64_t* f1,
                                    const int64_t* r1, const int64_t* k1, const int64_t* ppos,
                                    const int64_t* tpos, const double* xv, const double* scales,
                                    int64_t* eq, int64_t* nz, double* ywork, double* xwork,
                                    double* scratch, double* values, int64_t* f_out, int64_t* p_out,
                                    int64_t* t_out, int64_t* r_out, int64_t* k_out,
                                    int64_t* length_out) noexcept {
  // Cells handed to the host, and the two normalising sums.
  static double tcell, pcell, unread;
  static int64_t flag, ierr;
  static double sk, sr;

  const int64_t n = *nc;
  const int64_t len = kvalue_row_length(n);
  const int64_t z0 = *nz;
  *f_out = z0 + 1;
  *p_out = z0 + 3 * n + 1;
  *t_out = z0 + 3 * n + 2;
  *r_out = z0 + n + 1;
  *k_out = z0 + 2 * n + 1;
  *length_out = len;

  const Array1<const double> x(xv), s(scales);
  const int64_t fp = *f1, rp = *r1, kp = *k1;
  auto F = [&](int64_t i) QEV_INLINED { return x(fp + i - 1); };
  auto R = [&](int64_t i) QEV_INLINED { return x(rp + i - 1); };
  auto K = [&](int64_t i) QEV_INLINED { return x(kp + i - 1); };
  tcell = x(*tpos);
  pcell = x(*ppos);
  flag = 1;
  const double S1 = HOST_SCALE_SETTINGS[0], S5 = HOST_SCALE_SETTINGS[4],
               S6 = HOST_SCALE_SETTINGS[5];

  double sf = 0.0;
  for (int64_t m = 1; m <= n; ++m) sf += F(m);
  // Without feed no composition is computed and both sums count as 0, so
  // nothing of an earlier block's evaluation enters the entries.
  sk = 0.0, sr = 0.0;
  if (sf > kTiny) {
    for (int64_t m = 1; m <= n; ++m) sk += K(m) * R(m) * F(m);
    if (sk > kTiny) {
      for (int64_t m = 1; m <= n; ++m) ywork[m - 1] = K(m) * R(m) * F(m) / sk;
    }
    for (int64_t m = 1; m <= n; ++m) sr += R(m) * F(m);
    if (sr > kTiny) {
      for (int64_t m = 1; m <= n; ++m) xwork[m - 1] = R(m) * F(m) / sr;
    }
  }
  double* const base_x = scratch;
  double* const base_y = scratch + n;
  double* const k0 = scratch + 2 * n;
  double* const kp1 = scratch + 3 * n;
  for (int64_t m = 0; m < n; ++m) base_x[m] = xwork[m], base_y[m] = ywork[m];

  auto call = [&](double* kout, double* second) QEV_INLINED {
    host::kvalues(&tcell, &pcell, xwork, ywork, nc, comps, method, diag, &flag, kout, second,
                  &ierr);
    if (ierr != 0) report_failure(*diag, tcell, pcell);
  };
  double* const rows = values + z0;  // rows[(i - 1)·len + k - 1]: row i, column k

  call(k0, &unread);

  // The 3·NC composition columns: F_j, R_j, K_j, each with its step and the
  // amounts it adds to the unnormalised vapour and liquid members j (the K_j
  // columns leave the liquid at its base). Each perturbed composition is
  // made from the base one, so a vector is never copied back between calls:
  // the pass before a call writes the previous call's column and the next
  // compositions; the pass after the last one writes its column and
  // restores the vapour (the liquid is back at its base from the first K_j
  // column on).
  const double aa = std::fabs(*a);
  const double s1 = std::fabs(S1), s6 = std::fabs(S6), r_floor = 1.0 / std::fabs(S6);
  const double* const fv = x.at(fp);
  const double* const rv = x.at(rp);
  const double* const kv = x.at(kp);
  const double* const rs = s.at(rp);
  const double* const ks = s.at(kp);
  double* at = rows;  // the entries of the column of the last call
  double h_last = 0.0;
  // Makes the compositions of the next call (and, after the first, writes
  // the last call's column), then calls.
  auto step = [&](double h, const Update& yu, const Update& xu, bool first) QEV_INLINED {
    if (first) {
      pass<false, true>(n, at, len, kp1, k0, h_last, ywork, base_y, yu, xwork, base_x, xu);
    } else {
      pass<true, true>(n, at++, len, kp1, k0, h_last, ywork, base_y, yu, xwork, base_x, xu);
    }
    finish(ywork, base_y, yu);
    finish(xwork, base_x, xu);
    call(kp1, &unread);
    h_last = h;
  };
  auto feed = [&](int64_t m, bool first) QEV_INLINED {
    const double h = larger_magnitude(std::fabs(fv[m]), s1) * aa;
    step(h, update(m + 1, kv[m] * rv[m] * h, sk), update(m + 1, rv[m] * h, sr), first);
  };
  auto kvalue = [&](int64_t m, bool restore_x) QEV_INLINED {
    const double h =
        larger_magnitude(larger_magnitude(std::fabs(kv[m]), s6), std::fabs(ks[m])) * aa;
    const Update yu = update(m + 1, rv[m] * fv[m] * h, sk);
    if (restore_x) {
      pass<true, true>(n, at++, len, kp1, k0, h_last, ywork, base_y, yu, xwork, base_x, Update{});
    } else {
      pass<true, false>(n, at++, len, kp1, k0, h_last, ywork, base_y, yu, xwork, base_x, Update{});
    }
    finish(ywork, base_y, yu);
    call(kp1, &unread);
    h_last = h;
  };
  if (n > 0) feed(0, true);
  for (int64_t m = 1; m < n; ++m) feed(m, false);  // feed flows
  for (int64_t m = 0; m < n; ++m) {                // reciprocal denominators
    const double h =
        larger_magnitude(larger_magnitude(std::fabs(rv[m]), r_floor), std::fabs(rs[m])) * aa;
    step(h, update(m + 1, kv[m] * fv[m] * h, sk), update(m + 1, fv[m] * h, sr), false);
  }
  if (n > 0) kvalue(0, true);  // K-values; the first restores the liquid
  for (int64_t m = 1; m < n; ++m) kvalue(m, false);
  if (n > 0) {
    pass<true, false>(n, at, len, kp1, k0, h_last, ywork, base_y, Update{}, xwork, base_x,
                      Update{});
  }
  {  // pressure
    const double p0 = pcell;
    const double h = larger_magnitude(std::fabs(p0), std::fabs(S5)) * aa;
    pcell = p0 + h;
    call(kp1, &unread);
    pcell = p0;
    write_column(n, rows + 3 * n, len, kp1, k0, h);
  }
  flag = 2;  // temperature: the host's derivatives
  call(&unread, kp1);
  for (int64_t i = 0; i < n; ++i) rows[i * len + 3 * n + 1] = kp1[i];

  *eq += n;
  *nz = z0 + n * len;
}

}  // namespace

void dkvldx(const int64_t* nc, const int64_t* method, const int64_t* comps, const int64_t* diag,
            const double* a, const int64_t* f1, const int64_t* r1, const int64_t* k1,
            const int64_t* ppos, const int64_t* tpos, const double* xv, const double* scales,
            int64_t* eq, int64_t* nz, double* ywork, double* xwork, double* scratch, double* values,
            int64_t* f_out, int64_t* p_out, int64_t* t_out, int64_t* r_out, int64_t* k_out,
            int64_t* length_out) noexcept {
  instruction_set::active_version<dkvldx_body>()(nc, method, comps, diag, a, f1, r1, k1, ppos, tpos,
                                                 xv, scales, eq, nz, ywork, xwork, scratch, values,
                                                 f_out, p_out, t_out, r_out, k_out, length_out);
}

}  // namespace qev::two_phase
