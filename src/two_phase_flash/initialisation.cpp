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

// The host's stream work area as the initialisation reads it, by name. After
// HOST_FLASH it holds the flash result: the state in reals 19 to 22, the
// number of result entries in integer 3, and two areas of HOST_PARAM_STORE
// (integers 1 and 2) with the entries' K-values and component numbers.
namespace stream_work {

double real(int k) noexcept { return HOST_STREAM_WORK[k - 1].r; }
int64_t integer(int k) noexcept { return HOST_STREAM_WORK[k - 1].i; }
int64_t offset(int k) noexcept { return HOST_STREAM_OFFSETS[k - 1]; }

double temperature() noexcept { return real(19); }
double pressure() noexcept { return real(20); }
double vapour_fraction() noexcept { return real(21); }
double duty() noexcept { return real(22); }
int64_t entry_count() noexcept { return integer(3); }

// Start of the flash's property block in the first area, and of the
// component block the flash is handed in the second.
int64_t property_block() noexcept { return integer(1) + offset(25); }
int64_t component_block() noexcept { return integer(2) + offset(30); }

// K-value and component number of result entry l (1-based).
double kvalue(const Array1<double>& store, int64_t l) noexcept {
  return store(property_block() + offset(7) + l - 2);
}
int64_t component(const Array1<double>& store, int64_t l) noexcept {
  int64_t number;
  std::memcpy(&number, store.at(integer(2) + offset(26) + l - 1), sizeof number);
  return number;
}

}  // namespace stream_work

// Cells handed to the host's stream routines, flash and property services.
struct HostCells {
  int64_t s, aux, c, d1, d2, g, flag, ierr, ncell;
  double f, spec[3], h_vap, h_liq, unread;
  // The flash's two-real result; element 2 holds 1 - beta of the last flash.
  double result2[2];
};
HostCells& cells() noexcept {
  static HostCells instance;
  return instance;
}
constexpr int64_t kZero = 0, kOne = 1, kTwo = 2;
constexpr double kRealZero = 0.0;

// The block's variables as the initialisation reads and writes them.
struct Block {
  int64_t n;
  Layout L;
  Array1<double> x;
  int64_t fp, pp, hp;  // positions of F_1, P and hF
  double F(int64_t i) const noexcept { return x(fp + i - 1); }
  double& K(int64_t i) const noexcept { return x(L.k1 + i - 1); }
  double& R(int64_t i) const noexcept { return x(L.r1 + i - 1); }
  double& Vi(int64_t i) const noexcept { return x(L.v1 + i - 1); }
  double& Li(int64_t i) const noexcept { return x(L.l1 + i - 1); }
};

// Writes term(k) / sum into out(k) for k = 1..n. A sum at or below 1e-30
// (a deep one-phase flash, whose incipient-phase terms are all tiny) is
// formed from the terms divided by the largest one first, so the incipient
// phase still gets its composition. Leaves out as it was when no term is
// positive and finite.
template <typename Term>
void normalise_into(double* out, int64_t n, Term term) noexcept {
  double sum = 0.0;
  for (int64_t i = 1; i <= n; ++i) sum += term(i);
  if (sum > kTiny) {
    for (int64_t i = 1; i <= n; ++i) out[i - 1] = term(i) / sum;
    return;
  }
  double largest = 0.0;
  for (int64_t i = 1; i <= n; ++i) largest = std::fmax(largest, term(i));
  if (!(largest > 0.0) || !std::isfinite(largest)) return;
  double scaled = 0.0;
  for (int64_t i = 1; i <= n; ++i) scaled += term(i) / largest;
  if (!(scaled > 0.0)) return;
  for (int64_t i = 1; i <= n; ++i) out[i - 1] = term(i) / largest / scaled;
}

// Steps 2-4: the split cleared, the scratch stream made and filled from the
// feed; true when it carries flow (f > 1e-30), so that a flash runs.
bool fill_scratch_stream(const Block& b, const int64_t* nc, const int64_t* stream,
                         const int64_t* comps) noexcept {
  for (int64_t i = 1; i <= b.n; ++i) b.Vi(i) = 0.0, b.Li(i) = 0.0;
  b.x(b.L.v) = 0.0, b.x(b.L.l) = 0.0;
  HostCells& h = cells();
  HOST_STREAM_SCRATCH(stream, &h.s, &h.aux);
  HOST_STREAM_SET_MISSING(stream, &h.s);
  h.c = HOST_STREAM_PHASE_COUNT(stream);
  HOST_STREAM_VECTOR_SIZES(stream, &h.c, &h.d1, &h.d2);
  h.g = HOST_STREAM_CLASS_SETTING(stream);
  h.ncell = b.n;
  HOST_STREAM_FILL(&h.s, &h.c, &kZero, nc, &h.ncell, &kZero, &kZero, &h.d1, &h.d2, &h.g, comps,
                   b.x.at(b.fp), &h.f, &kRealZero, b.x.at(b.pp), b.x.at(b.hp));
  return h.f > kTiny;
}

// Step 6: the host flash under the block's code; the variables the code
// names take its result. Returns the flash vapour fraction.
double flash(const Block& b, const int64_t* method, const int64_t* diag, const double* perturbation,
             const int64_t* flash_int, const int64_t* code) noexcept {
  HostCells& h = cells();
  const Array1 x = b.x;
  const Layout& L = b.L;
  const double t = x(L.t), p = x(b.pp), vf = x(L.vf), q = x(L.q);
  switch (*code) {
    case 1:
      h.spec[0] = p, h.spec[1] = q, h.spec[2] = t;
      break;
    case 3:
      h.spec[0] = p, h.spec[1] = vf, h.spec[2] = t;
      break;
    case 4:
      h.spec[0] = t, h.spec[1] = q, h.spec[2] = p;
      break;
    case 5:
      h.spec[0] = t, h.spec[1] = vf, h.spec[2] = p;
      break;
    default:
      h.spec[0] = t, h.spec[1] = p;
      break;
  }
  const Array1<double> store(HOST_PARAM_STORE);
  host::bracketed(&HOST_FLASH, store.at(h.s), &h.c, &h.d1, &h.d2, method, code, &kTwo, &kOne,
                  flash_int, perturbation, &h.spec[0], &h.spec[1], &h.spec[2], diag, diag, &kZero,
                  &kOne, store.at(stream_work::property_block()),
                  store.at(stream_work::component_block()), h.result2);
  switch (*code) {
    case 1:
      x(L.t) = stream_work::temperature(), x(L.vf) = stream_work::vapour_fraction();
      break;
    case 3:
      x(L.t) = stream_work::temperature(), x(L.q) = stream_work::duty();
      break;
    case 4:
      x(b.pp) = stream_work::pressure(), x(L.vf) = stream_work::vapour_fraction();
      break;
    case 5:
      x(b.pp) = stream_work::pressure(), x(L.q) = stream_work::duty();
      break;
    default:
      x(L.vf) = stream_work::vapour_fraction(), x(L.q) = stream_work::duty();
      break;
  }
  const double beta = stream_work::vapour_fraction();
  h.result2[1] = 1.0 - beta;
  return beta;
}

// Step 7: the component split from the flash K-values, and the compositions
// handed to the host's property services.
void split_from_flash(const Block& b, double beta, const int64_t* comps, double* ywork,
                      double* xwork) noexcept {
  const Array1<double> store(HOST_PARAM_STORE);
  const int64_t m = stream_work::entry_count();
  double sv = 0.0, sl = 0.0, sum = 0.0;
  for (int64_t i = 1; i <= b.n; ++i) {
    for (int64_t e = 1; e <= m; ++e) {
      if (stream_work::component(store, e) != comps[i - 1]) continue;
      const double kf = stream_work::kvalue(store, e);
      b.K(i) = kf;
      b.R(i) = 1.0 / (beta * kf + (1.0 - beta));
      b.Vi(i) = beta * b.F(i) * kf * b.R(i);
      b.Li(i) = (1.0 - beta) * b.F(i) * b.R(i);
      sv += b.Vi(i), sl += b.Li(i);
      sum += (kf * b.R(i) - b.R(i)) * b.F(i);
    }
  }
  b.x(b.L.v) = sv, b.x(b.L.l) = sl, b.x(b.L.phi) = sum;
  // A phase the flash did not find takes the composition its K-values give.
  if (sv > kTiny) {
    for (int64_t i = 1; i <= b.n; ++i) ywork[i - 1] = b.Vi(i) / sv;
  } else if (sv + sl > kTiny) {
    normalise_into(ywork, b.n, [&](int64_t i) { return b.K(i) * b.R(i) * b.F(i); });
  }
  if (sl > kTiny) {
    for (int64_t i = 1; i <= b.n; ++i) xwork[i - 1] = b.Li(i) / sl;
  } else if (sv + sl > kTiny) {
    normalise_into(xwork, b.n, [&](int64_t i) { return b.R(i) * b.F(i); });
  }
}

// Step 9: reciprocal denominators from the host K-values, and PHI kept at
// least p^2 away from 0. Without a flash, PHI takes the sign of the block's
// side when it sits on one (S may have either sign, or be 0, when feed
// members cancel), so the slack set from it is not negative and PHI = U - W.
double denominators_and_phi(const Block& b, bool flashed, double beta, double one_minus_beta,
                            double perturbation) noexcept {
  double sum = 0.0;
  for (int64_t i = 1; i <= b.n; ++i) {
    b.R(i) = 1.0 / (beta * b.K(i) + one_minus_beta);
    sum += (b.K(i) * b.R(i) - b.R(i)) * b.F(i);
  }
  const double floor = perturbation * perturbation;
  const bool negative = flashed ? sum < 0.0 : (beta <= 0.0 || (beta < 1.0 && sum < 0.0));
  const double phi =
      negative ? -std::fmax(std::fabs(sum), floor) : std::fmax(std::fabs(sum), floor);
  b.x(b.L.phi) = phi;
  return phi;
}

// Step 12: the vapour fraction (a flash fraction below the host's limit)
// and the slacks of the side the block sits on.
void vapour_fraction_and_slacks(const Block& b, double beta, double phi) noexcept {
  const Array1 x = b.x;
  const Layout& L = b.L;
  if (beta < HOST_REAL_GLOBALS[0]) x(L.vf) = beta;
  if (beta <= 0.0) {
    x(L.w) = -phi, x(L.u) = 0.0;
  } else if (beta >= 1.0) {
    x(L.u) = phi, x(L.w) = 0.0;
  } else {
    x(L.u) = 0.0, x(L.w) = 0.0;
  }
}

}  // namespace

void ini(const int64_t* nc, const int64_t* method, const int64_t* stream, const int64_t* comps,
         const int64_t* f1, const int64_t* hf, const int64_t* p, const int64_t* diag,
         const double* perturbation, const int64_t* flash_int, const int64_t* code,
         const Indices& idx, int64_t* lv, double* ywork, double* xwork, double* xv) noexcept {
  const int64_t n = *nc;
  const Block b{n, layout(n, idx, *lv), Array1(xv), position(*f1), position(*p), position(*hf)};
  *lv = b.L.end();
  const Array1 x = b.x;
  const Layout& L = b.L;
  HostCells& h = cells();

  // The vapour fraction the slacks and denominators are built on: the
  // flash's (read again from the stream work area at each step), or without
  // a flash the block's own, kept within 0..1.
  const bool flashed = fill_scratch_stream(b, nc, stream, comps);
  double beta, one_minus_beta;
  if (flashed) {
    beta = flash(b, method, diag, perturbation, flash_int, code);
    one_minus_beta = h.result2[1];
    split_from_flash(b, beta, comps, ywork, xwork);
  } else {
    const double vf = x(L.vf);
    beta = vf > 1.0 ? 1.0 : (vf > 0.0 ? vf : 0.0);
    one_minus_beta = 1.0 - beta;
  }
  auto flash_fraction = [&] { return flashed ? stream_work::vapour_fraction() : beta; };

  // Step 8: K-values at the block's own conditions, straight into the value
  // vector.
  const double* tcell = x.at(L.t);
  const double* pcell = x.at(b.pp);
  h.flag = 1;
  host::kvalues(tcell, pcell, xwork, ywork, nc, comps, method, diag, &h.flag, x.at(L.k1), &h.unread,
                &h.ierr);
  if (h.ierr != 0) report("2FLI", Service::kvalues, *diag, *tcell, *pcell);

  const double phi =
      denominators_and_phi(b, flashed, flash_fraction(), one_minus_beta, *perturbation);

  // Steps 10 and 11: the enthalpy flows of the flash's totals.
  host::enthalpy(host::Phase::vapour, tcell, pcell, ywork, nc, comps, method, diag, &h.flag,
                 &h.h_vap, &h.unread, &h.ierr);
  if (h.ierr != 0) report("2FLI", Service::vapour_enthalpy, *diag, *tcell, *pcell);
  x(L.hv) = h.h_vap * x(L.v);
  host::enthalpy(host::Phase::liquid, tcell, pcell, xwork, nc, comps, method, diag, &h.flag,
                 &h.h_liq, &h.unread, &h.ierr);
  if (h.ierr != 0) report("2FLI", Service::liquid_enthalpy, *diag, *tcell, *pcell);
  x(L.hl) = h.h_liq * x(L.l);

  vapour_fraction_and_slacks(b, flash_fraction(), phi);
}

}  // namespace qev::two_phase
