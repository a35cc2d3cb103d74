// The K-value rows of the two-phase flash Jacobian: forward differences of
// the host's K-values through the Rachford-Rice compositions, each perturbed
// composition obtained from the base one by an O(NC) update.
#include <cmath>

#include "host/diagnostics.h"
#include "host/services.h"
#include "protocol/array1.h"
#include "qev/host_services.h"
#include "two_phase_flash/two_phase_flash.h"

namespace qev::two_phase {
namespace {

constexpr double kTiny = 1e-30;

void report_failure(int64_t diag, double t, double p) noexcept {
  host::report_conditions(host::RoutineId{"QEV_", "DKVL"}, host::property_group(diag),
                          "ERROR IN EQUILIBRIUM K-VALUE EVALUATION. CONDITIONS", t, p,
                          ".  K-VALUE", "DERIVATIVES PASSED TO SOLVER WILL NOT BE ACCURATE.");
}

// Adds `amount` to the unnormalised amount of member j of a composition c
// normalised by `sum` (1-based j).
void add_to_member(double* c, int64_t n, int64_t j, double amount,
                   double sum) noexcept {
  const double total = sum + amount;
  if (!(total > kTiny)) return;
  for (int64_t m = 0; m < n; ++m) {
    if (m != j - 1) c[m] = c[m] * sum / total;
  }
  c[j - 1] = (amount + c[j - 1] * sum) / total;
}

}  // namespace

void dkvldx(const int64_t* nc, const int64_t* method, const int64_t* comps,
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
  const Array1 out(values);
  const int64_t fp = *f1, rp = *r1, kp = *k1;
  auto F = [&](int64_t i) { return x(fp + i - 1); };
  auto R = [&](int64_t i) { return x(rp + i - 1); };
  auto K = [&](int64_t i) { return x(kp + i - 1); };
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

  auto call = [&](double* kout, double* second) {
    host::kvalues(&tcell, &pcell, xwork, ywork, nc, comps, method, diag, &flag,
                  kout, second, &ierr);
    if (ierr != 0) report_failure(*diag, tcell, pcell);
  };
  auto restore = [&] {
    for (int64_t m = 0; m < n; ++m) xwork[m] = base_x[m], ywork[m] = base_y[m];
  };
  // Column k (1..len) of every row from the perturbed K-values over step h.
  auto column = [&](int64_t k, double h) {
    for (int64_t i = 1; i <= n; ++i) out(z0 + (i - 1) * len + k) = (kp1[i - 1] - k0[i - 1]) / h;
  };

  call(k0, &unread);
  const double aa = std::fabs(*a);
  for (int64_t j = 1; j <= n; ++j) {  // feed flows
    const double h = std::fmax(std::fabs(F(j)), std::fabs(S1)) * aa;
    add_to_member(ywork, n, j, K(j) * R(j) * h, sk);
    add_to_member(xwork, n, j, R(j) * h, sr);
    call(kp1, &unread);
    column(j, h);
    restore();
  }
  for (int64_t j = 1; j <= n; ++j) {  // reciprocal denominators
    const double h =
        std::fmax(std::fmax(std::fabs(R(j)), 1.0 / std::fabs(S6)), std::fabs(s(rp + j - 1))) * aa;
    add_to_member(ywork, n, j, K(j) * F(j) * h, sk);
    add_to_member(xwork, n, j, F(j) * h, sr);
    call(kp1, &unread);
    column(n + j, h);
    restore();
  }
  for (int64_t j = 1; j <= n; ++j) {  // K-values
    const double h =
        std::fmax(std::fmax(std::fabs(K(j)), std::fabs(S6)), std::fabs(s(kp + j - 1))) * aa;
    add_to_member(ywork, n, j, R(j) * F(j) * h, sk);
    call(kp1, &unread);
    column(2 * n + j, h);
    restore();
  }
  {  // pressure
    const double p0 = pcell;
    const double h = std::fmax(std::fabs(p0), std::fabs(S5)) * aa;
    pcell = p0 + h;
    call(kp1, &unread);
    pcell = p0;
    column(3 * n + 1, h);
  }
  flag = 2;  // temperature: the host's derivatives
  call(&unread, kp1);
  for (int64_t i = 1; i <= n; ++i) out(z0 + (i - 1) * len + 3 * n + 2) = kp1[i - 1];

  *eq += n;
  *nz = z0 + n * len;
}

}  // namespace qev::two_phase
