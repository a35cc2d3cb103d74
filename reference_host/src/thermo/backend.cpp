// The thermodynamic backend: the HOST_ property services on the models of
// the component table.
#include <cmath>

#include "refhost/thermo.h"
#include "thermo_internal.h"

namespace refhost::thermo {

// The function-local static is constructed on the first call, and each caller gets a reference to
// that same object, so there is nothing to free.
ThermoBackend& backend() {
  static ThermoBackend b;
  return b;
}

void ThermoBackend::enthalpy(Phase ph, double t, double p, const double* x, int64_t nc,
                             const int64_t* comps, int64_t method, int64_t request,
                             double* h, double* dhdt, int64_t* ierr) {
  detail::Eval e;
  int64_t n;
  double tt;
  // The temperature derivative is evaluated only for request 2. The outputs n and tt are needed
  // for the call but not used afterwards.
  const bool ok = detail::evaluate_service(ph, method, t, p, x, nc, comps,
                                           request == 2 ? detail::kH | detail::kHT : detail::kH,
                                           &e, &n, &tt);
  *h = e.h;
  if (request == 2) *dhdt = e.dh_dt;
  // The error flag is raised on failure but not cleared on success, so the caller must set it
  // beforehand. By this point h has been written either way.
  if (!ok) *ierr = 1;
}

void ThermoBackend::volume(Phase ph, double t, double p, const double* x, int64_t nc,
                           const int64_t* comps, int64_t method, int64_t request,
                           double* v, double* dvdt, int64_t* ierr) {
  detail::Eval e;
  int64_t n;
  double tt;
  const bool ok = detail::evaluate_service(ph, method, t, p, x, nc, comps,
                                           request == 2 ? detail::kV | detail::kVT : detail::kV,
                                           &e, &n, &tt);
  *v = e.v;
  // For other requests dvdt is not dereferenced.
  if (request == 2) *dvdt = e.dv_dt;
  if (!ok) *ierr = 1;
}

namespace {

// Kinds 1 g, 2 h, 3 s, 4 v, 5 cp: values into r[k-1], temperature
// derivatives into r[k+4]. dcp/dT is a central difference.
void fill_kinds(Phase ph, double t, double p, const double* x, int64_t nc,
                const int64_t* comps, int64_t method, const int64_t* req, double* const* r,
                int64_t* ierr) {
  StateProperties s;
  bool ok = state_properties(ph, t, p, x, nc, comps, method, &s);
  const double value[5] = {s.g, s.h, s.s, s.v, s.cp};
  double deriv[5] = {s.dg_dt, s.dh_dt, s.ds_dt, s.dv_dt, 0.0};
  if (req[4] == 2) {
    // The step scales with temperature: at 300 K dt is 0.03, so cp is taken at 299.97 and 300.03
    // and the difference divided by 0.06. A zero, negative or non-finite t uses 1e-4, which keeps
    // the divisor nonzero.
    const double dt = 1e-4 * (std::isfinite(t) && t > 0 ? t : 1.0);
    StateProperties up, dn;
    // The call stands left of && so that it runs even when an earlier evaluation failed.
    ok = state_properties(ph, t + dt, p, x, nc, comps, method, &up) && ok;
    ok = state_properties(ph, t - dt, p, x, nc, comps, method, &dn) && ok;
    deriv[4] = (up.cp - dn.cp) / (2.0 * dt);
  }
  for (int k = 0; k < 5; ++k) {
    // A request of 2 writes both value and derivative: req[1] == 2 fills r[1] with h and r[6] with
    // dh/dT. Slots not requested are not dereferenced.
    if (req[k] >= 1) *r[k] = value[k];
    if (req[k] == 2) *r[k + 5] = deriv[k];
  }
  if (!ok) *ierr = 1;
}

}  // namespace

void ThermoBackend::mix_thermo(Phase ph, double t, double p, const double* x, int64_t nc,
                               const int64_t* comps, int64_t method, const int64_t* req,
                               double* const* r, int64_t* ierr) {
  fill_kinds(ph, t, p, x, nc, comps, method, req, r, ierr);
}

void ThermoBackend::pure_thermo(Phase ph, double t, double p, int64_t comp, int64_t method,
                                const int64_t* req, double* const* r, int64_t* ierr) {
  const double one = 1.0;
  // A pure component is evaluated as a one-entry mixture with mole fraction 1.
  fill_kinds(ph, t, p, &one, 1, &comp, method, req, r, ierr);
}

void ThermoBackend::kvalues(double t, double p, const double* x, const double* y,
                            int64_t nc, const int64_t* comps, int64_t method,
                            int64_t request, double* k, double* second, int64_t* ierr) {
  double kk[kMaxComponents], dk[kMaxComponents];
  // The clamp keeps the loops inside the fixed-size local arrays, while the evaluation below still
  // receives the caller's nc.
  const int64_t n = nc < 0 ? 0 : (nc > kMaxComponents ? kMaxComponents : nc);
  for (int64_t i = 0; i < n; ++i) {
    kk[i] = 1.0;  // what an evaluation that cannot start leaves
    dk[i] = 0.0;
  }
  // The thermo:: qualifier selects the free function; the bare name would find this member.
  const bool ok = thermo::kvalues(t, p, x, y, nc, comps, method, kk, request == 2 ? dk : nullptr);
  for (int64_t i = 0; i < n; ++i) {
    // Unlike fill_kinds, request 2 writes only the derivatives and leaves k untouched. A
    // non-finite derivative becomes 0 without raising ierr by itself.
    if (request == 2)
      second[i] = std::isfinite(dk[i]) ? dk[i] : 0.0;
    else
      k[i] = kk[i];
  }
  // Beyond the components evaluated (the evaluation has flagged the list),
  // the values an evaluation that cannot start leaves: none is left unwritten.
  for (int64_t i = n; i < nc; ++i) {
    if (request == 2)
      second[i] = 0.0;
    else
      k[i] = 1.0;
  }
  if (!ok) *ierr = 1;
}

int64_t ThermoBackend::water_index(const int64_t* comps, int64_t n) {
  const int64_t water = find_component("WATER");
  // Returning here keeps a 0 entry in comps from matching a missing table component.
  if (water == 0) return 0;
  for (int64_t i = 0; i < n; ++i)
    if (comps[i] == water) return i + 1;
  // Positions are 1-based, so 0 can mean absent; with duplicates the first match is returned.
  return 0;
}

}  // namespace refhost::thermo
