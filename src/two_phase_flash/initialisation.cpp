// Starting values of the two-phase flash block: the host flashes a scratch
// copy of the feed under the block's flash code; the split, K-values,
// reciprocal denominators, Rachford-Rice value, slacks and enthalpy flows
// follow from its result.
#include <cmath>
#include <cstring>

#include "host/services.h"
#include "protocol/array1.h"
#include "qev/host_services.h"
#include "two_phase_flash/messages.h"
#include "two_phase_flash/two_phase_flash.h"

namespace qev::two_phase {
namespace {

constexpr double kTiny = 1e-30;

double stream_real(int k) noexcept { return HOST_STREAM_WORK[k - 1].r; }
int64_t stream_int(int k) noexcept { return HOST_STREAM_WORK[k - 1].i; }

}  // namespace

void ini(const int64_t* nc, const int64_t* method, const int64_t* stream,
         const int64_t* comps, const int64_t* f1, const int64_t* hf,
         const int64_t* p, const int64_t* diag, const double* perturbation,
         const int64_t* flash_int, const int64_t* code, const Indices& idx,
         int64_t* lv, double* ywork, double* xwork, double* xv) noexcept {
  // Cells handed to the host's stream routines, flash and property services.
  static int64_t s, aux, c, d1, d2, g, flag, ierr;
  static const int64_t zero = 0, one = 1, two = 2;
  static int64_t ncell;
  static const double real_zero = 0.0;
  static double f, spec[3], h_vap, h_liq, unread;
  // The flash's two-real result; element 2 holds 1 - beta of the last flash.
  static double result2[2];

  const int64_t n = *nc;
  const Layout L = layout(n, idx, *lv);
  *lv = L.end();
  const Array1 x(xv);
  const Array1<double> store(HOST_PARAM_STORE);
  const int64_t fp = position(*f1), pp = position(*p), hp = position(*hf);
  auto F = [&](int64_t i) { return x(fp + i - 1); };
  auto K = [&](int64_t i) -> double& { return x(L.k1 + i - 1); };
  auto R = [&](int64_t i) -> double& { return x(L.r1 + i - 1); };
  auto Vi = [&](int64_t i) -> double& { return x(L.v1 + i - 1); };
  auto Li = [&](int64_t i) -> double& { return x(L.l1 + i - 1); };

  // The product split starts cleared.
  for (int64_t i = 1; i <= n; ++i) Vi(i) = 0.0, Li(i) = 0.0;
  x(L.v) = 0.0, x(L.l) = 0.0;

  HOST_STREAM_SCRATCH(stream, &s, &aux);
  HOST_STREAM_SET_MISSING(stream, &s);
  c = HOST_STREAM_PHASE_COUNT(stream);
  HOST_STREAM_VECTOR_SIZES(stream, &c, &d1, &d2);
  g = HOST_STREAM_CLASS_SETTING(stream);
  ncell = n;
  HOST_STREAM_FILL(&s, &c, &zero, nc, &ncell, &zero, &zero, &d1, &d2, &g, comps,
                   x.at(fp), &f, &real_zero, x.at(pp), x.at(hp));

  // Vapour fraction the slacks and denominators are built on: the flash's,
  // or without a flash the block's own, kept within 0..1.
  const bool flashed = f > kTiny;
  double beta, one_minus_beta;
  if (flashed) {
    const int64_t k = *code;
    const double tv = x(L.t), pv = x(pp), vf = x(L.vf), q = x(L.q);
    switch (k) {
      case 1: spec[0] = pv, spec[1] = q, spec[2] = tv; break;
      case 3: spec[0] = pv, spec[1] = vf, spec[2] = tv; break;
      case 4: spec[0] = tv, spec[1] = q, spec[2] = pv; break;
      case 5: spec[0] = tv, spec[1] = vf, spec[2] = pv; break;
      default: spec[0] = tv, spec[1] = pv; break;
    }
    const int64_t a1 = stream_int(1), a2 = stream_int(2);
    const int64_t o25 = HOST_STREAM_OFFSETS[25 - 1], o30 = HOST_STREAM_OFFSETS[30 - 1];
    host::bracketed(&HOST_FLASH, store.at(s), &c, &d1, &d2, method, code, &two, &one,
                    flash_int, perturbation, &spec[0], &spec[1], &spec[2], diag, diag,
                    &zero, &one, store.at(a1 + o25), store.at(a2 + o30), result2);
    const double ft = stream_real(19), fpr = stream_real(20), fb = stream_real(21),
                 fq = stream_real(22);
    switch (k) {
      case 1: x(L.t) = ft, x(L.vf) = fb; break;
      case 3: x(L.t) = ft, x(L.q) = fq; break;
      case 4: x(pp) = fpr, x(L.vf) = fb; break;
      case 5: x(pp) = fpr, x(L.q) = fq; break;
      default: x(L.vf) = fb, x(L.q) = fq; break;
    }
    beta = fb;
    result2[1] = 1.0 - beta;
    one_minus_beta = result2[1];

    // Component split from the flash K-values.
    const int64_t m = stream_int(3);
    const int64_t o7 = HOST_STREAM_OFFSETS[7 - 1], o26 = HOST_STREAM_OFFSETS[26 - 1];
    const int64_t a1k = stream_int(1), a2k = stream_int(2);
    double sv = 0.0, sl = 0.0, sum = 0.0;
    for (int64_t i = 1; i <= n; ++i) {
      for (int64_t e = 1; e <= m; ++e) {
        int64_t number;
        std::memcpy(&number, store.at(a2k + o26 + e - 1), sizeof number);
        if (number != comps[i - 1]) continue;
        const double kf = store(a1k + o25 + o7 + e - 2);
        K(i) = kf;
        R(i) = 1.0 / (beta * kf + (1.0 - beta));
        Vi(i) = beta * F(i) * kf * R(i);
        Li(i) = (1.0 - beta) * F(i) * R(i);
        sv += Vi(i), sl += Li(i);
        sum += (kf * R(i) - R(i)) * F(i);
      }
    }
    x(L.v) = sv, x(L.l) = sl, x(L.phi) = sum;
    if (sv > kTiny) {
      for (int64_t i = 1; i <= n; ++i) ywork[i - 1] = Vi(i) / sv;
    } else if (sv + sl > kTiny) {
      double sy = 0.0;
      for (int64_t i = 1; i <= n; ++i) sy += K(i) * R(i) * F(i);
      if (sy > kTiny) {
        for (int64_t i = 1; i <= n; ++i) ywork[i - 1] = K(i) * R(i) * F(i) / sy;
      }
    }
    if (sl > kTiny) {
      for (int64_t i = 1; i <= n; ++i) xwork[i - 1] = Li(i) / sl;
    } else if (sv + sl > kTiny) {
      double sx = 0.0;
      for (int64_t i = 1; i <= n; ++i) sx += R(i) * F(i);
      if (sx > kTiny) {
        for (int64_t i = 1; i <= n; ++i) xwork[i - 1] = R(i) * F(i) / sx;
      }
    }
  } else {
    const double vf = x(L.vf);
    beta = vf > 1.0 ? 1.0 : (vf > 0.0 ? vf : 0.0);
    one_minus_beta = 1.0 - beta;
  }

  // K-values at the block's own conditions, straight into the value vector.
  const double* tcell = x.at(L.t);
  const double* pcell = x.at(pp);
  flag = 1;
  host::kvalues(tcell, pcell, xwork, ywork, nc, comps, method, diag, &flag,
                x.at(L.k1), &unread, &ierr);
  if (ierr != 0) report("2FLI", Service::kvalues, *diag, *tcell, *pcell);

  if (flashed) beta = stream_real(21);
  double sum = 0.0;
  for (int64_t i = 1; i <= n; ++i) {
    R(i) = 1.0 / (beta * K(i) + one_minus_beta);
    sum += (K(i) * R(i) - R(i)) * F(i);
  }
  const double floor = *perturbation * *perturbation;
  // Without a flash, PHI takes the sign of the block's side when it sits on
  // one (S may have either sign, or be 0, when feed members cancel), so the
  // slack set below is not negative and PHI = U - W.
  const bool negative = flashed ? sum < 0.0
                                : (beta <= 0.0 || (beta < 1.0 && sum < 0.0));
  const double phi = negative ? -std::fmax(std::fabs(sum), floor)
                              : std::fmax(std::fabs(sum), floor);
  x(L.phi) = phi;

  host::enthalpy(host::Phase::vapour, tcell, pcell, ywork, nc, comps, method, diag,
                 &flag, &h_vap, &unread, &ierr);
  if (ierr != 0) report("2FLI", Service::vapour_enthalpy, *diag, *tcell, *pcell);
  x(L.hv) = h_vap * x(L.v);
  host::enthalpy(host::Phase::liquid, tcell, pcell, xwork, nc, comps, method, diag,
                 &flag, &h_liq, &unread, &ierr);
  if (ierr != 0) report("2FLI", Service::liquid_enthalpy, *diag, *tcell, *pcell);
  x(L.hl) = h_liq * x(L.l);

  if (flashed) beta = stream_real(21);
  if (beta < HOST_REAL_GLOBALS[0]) x(L.vf) = beta;
  if (beta <= 0.0) {
    x(L.w) = -phi, x(L.u) = 0.0;
  } else if (beta >= 1.0) {
    x(L.u) = phi, x(L.w) = 0.0;
  } else {
    x(L.u) = 0.0, x(L.w) = 0.0;
  }
}

}  // namespace qev::two_phase
