// The scripted backend: every call recorded (when asked), every answer the
// test's choice.
#include "refhost/scripted.h"

#include <algorithm>

#include "qev/host_services.h"
#include "refhost/stream.h"
#include "refhost_internal.h"

namespace refhost {
namespace {

// Plays back answers a test has set up, in place of computed thermodynamics. A property service
// packs its arguments into a ServiceCall; answer() adds what the HOST_ entry noted through
// service_entry(), takes a Reply from the reply function or from constant, and stores the call
// when record is on. The method then spreads the Reply over the caller's output cells. The two
// flashes take another path: they log a FlashCall whatever record says and hand out flash_result
// or flash_ext_result.
const char* phase_service(Phase ph, const char* liquid, const char* vapour) {
  return ph == Phase::liquid ? liquid : vapour;
}

// An index past the end of the list gives the fallback, so a test may script the first few entries
// and let one value serve for the rest.
double element(const std::vector<double>& v, size_t i, double fallback) {
  return i < v.size() ? v[i] : fallback;
}

}  // namespace

Reply ScriptedBackend::answer(ServiceCall&& call) {
  const detail::ServiceEntry& e = detail::service_entry();
  call.diag = e.diag;
  // Compares addresses, not contents: true only when the caller handed over the shared
  // HOST_PROP_FLAGS block itself.
  call.prop_flags = e.prop_flags == HOST_PROP_FLAGS;
  // The second composition arrives as a bare pointer, so its length comes from call.nc, which the
  // service must have set before it calls answer().
  if (e.x_again != nullptr) call.x_again.assign(e.x_again, e.x_again + call.nc);
  // The reply function runs before the call is stored, so it finds only earlier calls in the list;
  // the move below must stay after it.
  Reply r = reply ? reply(call) : constant;
  if (record) calls.push_back(std::move(call));
  return r;
}

void ScriptedBackend::enthalpy(Phase ph, double t, double p, const double* x,
                               int64_t nc, const int64_t* comps, int64_t method,
                               int64_t request, double* h, double* dhdt,
                               int64_t* ierr) {
  Reply answered;
  // With neither recording nor a reply function, constant is used in place and no ServiceCall is
  // built. The answered object sits outside the block because the pointer may refer to it until
  // the method returns.
  const Reply* reply_in_force = &constant;
  if (record || reply) {
    ServiceCall c;
    c.service = phase_service(ph, "HOST_LIQ_ENTHALPY", "HOST_VAP_ENTHALPY");
    c.t = t, c.p = p, c.x.assign(x, x + nc), c.nc = nc, c.method = method;
    c.comps.assign(comps, comps + nc);
    c.request = request;
    answered = answer(std::move(c));
    reply_in_force = &answered;
  }
  const Reply& r = *reply_in_force;
  *ierr = r.error;
  // The error code is already out at this point; the value and derivative cells keep what the
  // caller had in them.
  if (r.keep_cells) return;
  *h = r.value;
  if (request == 2) *dhdt = r.derivative;
}

void ScriptedBackend::volume(Phase ph, double t, double p, const double* x,
                             int64_t nc, const int64_t* comps, int64_t method,
                             int64_t request, double* v, double* dvdt,
                             int64_t* ierr) {
  Reply answered;
  const Reply* reply_in_force = &constant;
  if (record || reply) {
    ServiceCall c;
    c.service = phase_service(ph, "HOST_LIQ_VOLUME", "HOST_VAP_VOLUME");
    c.t = t, c.p = p, c.x.assign(x, x + nc), c.nc = nc, c.method = method;
    c.comps.assign(comps, comps + nc);
    c.request = request;
    answered = answer(std::move(c));
    reply_in_force = &answered;
  }
  const Reply& r = *reply_in_force;
  *ierr = r.error;
  if (r.keep_cells) return;
  *v = r.value;
  // For any request other than 2 the derivative cell is not touched.
  if (request == 2) *dvdt = r.derivative;
}

void ScriptedBackend::mix_thermo(Phase ph, double t, double p, const double* x,
                                 int64_t nc, const int64_t* comps, int64_t method,
                                 const int64_t* req, double* const* out,
                                 int64_t* ierr) {
  Reply answered;
  const Reply* reply_in_force = &constant;
  if (record || reply) {
    ServiceCall c;
    c.service = phase_service(ph, "HOST_LIQ_MIX_THERMO", "HOST_VAP_MIX_THERMO");
    c.t = t, c.p = p, c.x.assign(x, x + nc), c.nc = nc, c.method = method;
    c.comps.assign(comps, comps + nc);
    std::copy(req, req + 5, c.flags.begin());
    answered = answer(std::move(c));
    reply_in_force = &answered;
  }
  const Reply& r = *reply_in_force;
  *ierr = r.error;
  if (r.keep_cells) return;
  // All ten cells are written whatever the five request flags say. With values {3, 4} and value 7,
  // the first two cells get 3 and 4 and the other eight get 7.
  for (size_t i = 0; i < 10; ++i) *out[i] = element(r.values, i, r.value);
}

void ScriptedBackend::pure_thermo(Phase ph, double t, double p, int64_t comp,
                                  int64_t method, const int64_t* req,
                                  double* const* out, int64_t* ierr) {
  Reply answered;
  const Reply* reply_in_force = &constant;
  if (record || reply) {
    ServiceCall c;
    c.service = phase_service(ph, "HOST_LIQ_THERMO", "HOST_VAP_THERMO");
    // A pure component is named by its number alone, so the composition and component lists of the
    // recorded call stay empty.
    c.t = t, c.p = p, c.nc = 1, c.method = method, c.component = comp;
    std::copy(req, req + 5, c.flags.begin());
    answered = answer(std::move(c));
    reply_in_force = &answered;
  }
  const Reply& r = *reply_in_force;
  for (size_t i = 0; i < 10; ++i) *out[i] = element(r.values, i, r.value);
  *ierr = r.error;
}

void ScriptedBackend::kvalues(double t, double p, const double* x,
                              const double* y, int64_t nc, const int64_t* comps,
                              int64_t method, int64_t request, double* k,
                              double* second, int64_t* ierr) {
  Reply answered;
  const Reply* reply_in_force = &constant;
  if (record || reply) {
    ServiceCall c;
    c.service = "HOST_KVALUES";
    c.t = t, c.p = p, c.x.assign(x, x + nc), c.y.assign(y, y + nc);
    c.comps.assign(comps, comps + nc);
    c.nc = nc, c.method = method, c.request = request;
    answered = answer(std::move(c));
    reply_in_force = &answered;
  }
  const Reply& r = *reply_in_force;
  // One call fills one array: request 2 writes only second, from the derivatives, and any other
  // request writes only k.
  if (request == 2) {
    for (int64_t i = 0; i < nc; ++i) second[i] = element(r.derivatives, i, r.derivative);
  } else {
    for (int64_t i = 0; i < nc; ++i) k[i] = element(r.values, i, r.value);
  }
  *ierr = r.error;
}

void ScriptedBackend::flash(double*, int64_t method, int64_t code, double,
                            double* spec1, double* spec2, double* spec3,
                            double*) {
  FlashCall call;
  call.code = code, call.method = method;
  call.spec[0] = *spec1, call.spec[1] = *spec2, call.spec[2] = *spec3;
  flash_calls.push_back(call);
  const ScriptedFlash& f = flash_result;
  // The shorter list sets the count, so neither is read past its end: three component numbers with
  // two K-values publish two pairs.
  const int64_t m = static_cast<int64_t>(std::min(f.comps.size(), f.k.size()));
  publish_flash_result(f.t, f.p, f.beta, f.duty, m, f.comps.data(), f.k.data());
}

void ScriptedBackend::flash_ext(int64_t n, const int64_t*, const double*,
                                double* x, double* y, double* t, double* p,
                                double* vf, double* hp, double* hlf,
                                double* hvf, const int64_t*, int64_t code,
                                int64_t* water_option) {
  FlashCall call;
  call.code = code;
  // These four cells are both input and output, so they are logged before the scripted results
  // overwrite vf, t and hp; p is only read.
  call.vf_in = *vf, call.t_in = *t, call.p_in = *p, call.hp_in = *hp;
  flash_calls.push_back(call);
  const ScriptedFlashExt& f = flash_ext_result;
  for (int64_t i = 0; i < n; ++i) {
    // Entries beyond the scripted list keep the caller's numbers: with n = 3 and two scripted
    // values, x[2] is unchanged.
    if (i < static_cast<int64_t>(f.x.size())) x[i] = f.x[i];
    if (i < static_cast<int64_t>(f.y.size())) y[i] = f.y[i];
  }
  *t = f.t, *vf = f.vf, *hp = f.hp, *hlf = f.hlf, *hvf = f.hvf;
  *water_option = 0;
}

int64_t ScriptedBackend::water_index(const int64_t*, int64_t) { return water; }

}  // namespace refhost
