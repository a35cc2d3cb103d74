/*
 * Puts a case's thermodynamics in force in the reference host and answers the host's own questions
 * about streams by flash calculations. install_thermo runs first: it gathers the component
 * numbers, sets the interaction data and places one process-wide timing wrapper in front of the
 * backend. The numbers it returns are what the three stream functions take as comps, with flows in
 * the same order. Those functions write their output even when the flash fails, so the return
 * value must be checked before the number is used.
 */
#include "host.h"

#include <cmath>
#include <string>

#include "refhost/control.h"
#include "refhost/thermo.h"

namespace qevfs {
namespace {

namespace thermo = refhost::thermo;

// Forwards every call to the thermodynamic backend and keeps the time.
class TimedBackend : public refhost::PropertyBackend {
 public:
  using Scope = ServiceScope;
  // Not owned. Null until install_thermo sets it, and the overrides use it unchecked, so it must
  // be set before this object becomes the host's backend.
  refhost::PropertyBackend* inner = nullptr;

  void enthalpy(refhost::Phase ph, double t, double p, const double* x, int64_t nc,
                const int64_t* comps, int64_t method, int64_t request, double* h, double* dhdt,
                int64_t* ierr) override {
    Scope s;
    inner->enthalpy(ph, t, p, x, nc, comps, method, request, h, dhdt, ierr);
  }
  void volume(refhost::Phase ph, double t, double p, const double* x, int64_t nc,
              const int64_t* comps, int64_t method, int64_t request, double* v, double* dvdt,
              int64_t* ierr) override {
    Scope s;
    inner->volume(ph, t, p, x, nc, comps, method, request, v, dvdt, ierr);
  }
  void mix_thermo(refhost::Phase ph, double t, double p, const double* x, int64_t nc,
                  const int64_t* comps, int64_t method, const int64_t* req, double* const* r,
                  int64_t* ierr) override {
    Scope s;
    inner->mix_thermo(ph, t, p, x, nc, comps, method, req, r, ierr);
  }
  void pure_thermo(refhost::Phase ph, double t, double p, int64_t comp, int64_t method,
                   const int64_t* req, double* const* r, int64_t* ierr) override {
    Scope s;
    inner->pure_thermo(ph, t, p, comp, method, req, r, ierr);
  }
  void kvalues(double t, double p, const double* x, const double* y, int64_t nc,
               const int64_t* comps, int64_t method, int64_t request, double* k, double* second,
               int64_t* ierr) override {
    Scope s;
    inner->kvalues(t, p, x, y, nc, comps, method, request, k, second, ierr);
  }
  void flash(double* stream, int64_t method, int64_t code, double perturbation, double* spec1,
             double* spec2, double* spec3, double* result2) override {
    Scope s;
    inner->flash(stream, method, code, perturbation, spec1, spec2, spec3, result2);
  }
  void flash_ext(int64_t n, const int64_t* comps, const double* z, double* x, double* y,
                 double* t, double* p, double* vf, double* hp, double* hlf, double* hvf,
                 const int64_t* option_record, int64_t code, int64_t* water_option) override {
    Scope s;
    inner->flash_ext(n, comps, z, x, y, t, p, vf, hp, hlf, hvf, option_record, code,
                     water_option);
  }
  // Forwarded without a scope, so this lookup adds nothing to the service time.
  int64_t water_index(const int64_t* comps, int64_t n) override {
    return inner->water_index(comps, n);
  }
};

// One instance for the whole process, so the pointer handed to the host stays valid after
// install_thermo returns.
TimedBackend& timed() {
  static TimedBackend b;
  return b;
}

}  // namespace

ServiceClock& service_clock() {
  static ServiceClock c;
  return c;
}

InitialisationClock& initialisation_clock() {
  static InitialisationClock c;
  return c;
}

double default_molecular_weight(double tc) {
  static const char* alkanes[] = {"METHANE", "ETHANE",   "PROPANE",  "NBUTANE",
                                  "NPENTANE", "NHEXANE", "NHEPTANE", "NOCTANE"};
  // Critical temperature and molecular weight in list order; the search below relies on the
  // temperature rising along it.
  std::vector<std::pair<double, double>> pts;
  for (const char* id : alkanes)
    if (const thermo::Component* c = thermo::component(thermo::find_component(id)))
      pts.emplace_back(c->tc, c->mw);
  if (pts.size() < 2) return 100.0;
  // The index stops at the second last point, so a tc above the last point extrapolates the final
  // segment, and one below the first point extrapolates the first segment.
  size_t i = 0;
  while (i + 2 < pts.size() && tc > pts[i + 1].first) ++i;
  const auto [t0, m0] = pts[i];
  const auto [t1, m1] = pts[i + 1];
  // With points (190, 16) and (305, 30), a tc of 250 gives 16 + 14 * 60 / 115 = 23.3. A tc of 50
  // gives about -1.0, which the floor below turns into 1.
  const double mw = m0 + (m1 - m0) * (tc - t0) / (t1 - t0);
  return mw > 1.0 ? mw : 1.0;
}

std::vector<int64_t> install_thermo(const std::vector<ComponentSpec>& components,
                                    const ThermoSpec& spec) {
  refhost::reset();
  thermo::reset_definitions();
  std::vector<int64_t> numbers;
  for (size_t i = 0; i < components.size(); ++i) {
    const ComponentSpec& c = components[i];
    // A table component needs no definition; its number goes straight in, which keeps numbers
    // aligned with components by position.
    if (c.from_table) {
      numbers.push_back(c.table_number);
      continue;
    }
    thermo::ComponentData d;
    d.id = c.id;
    d.mw = c.mw > 0 ? c.mw : default_molecular_weight(c.tc);
    d.tc = c.tc;
    d.pc = c.pc;
    d.omega = c.omega;
    // Without coefficients the reference host's default holds: Cp/R = 4.0
    // at every temperature.
    d.has_cp = c.cp.has_value();
    if (c.cp) {
      for (int k = 0; k < 5; ++k) d.cp[k] = (*c.cp)[k];
      d.cp_tmin = 50.0;
      d.cp_tmax = 1000.0;
    }
    std::string why;
    const int64_t n = thermo::define_component(d, &why);
    // Zero means refused. The throw leaves before the backend is set, with the components ahead of
    // this one already defined.
    if (n == 0) throw InputError("components[" + std::to_string(i) + "]: " + why);
    numbers.push_back(n);
  }
  // Reads only the entries below the diagonal: for three components (1,0), (2,0) and (2,1). Row i
  // belongs to numbers[i], so the matrix must follow case order.
  for (size_t i = 0; i < spec.kij.size(); ++i)
    for (size_t j = 0; j < i; ++j) thermo::set_kij(numbers[i], numbers[j], spec.kij[i][j]);
  for (size_t i = 0; i < spec.k.size(); ++i) thermo::set_constant_k(numbers[i], spec.k[i]);
  thermo::install();
  timed().inner = &thermo::backend();
  refhost::set_backend(&timed());
  return numbers;
}

bool feed_enthalpy(const std::vector<int64_t>& comps, const std::vector<double>& flows,
                   int64_t selector, double t, double p, double* h) {
  thermo::FlashRequest req;
  req.spec = thermo::FlashSpec::t_p;
  req.t = t;
  req.p = p;
  thermo::FlashResult r;
  const bool ok = thermo::flash(comps.data(), flows.data(), static_cast<int64_t>(comps.size()),
                                selector, req, &r);
  *h = r.h;
  // A three-phase split comes back as a failure but with its phases filled in, so it is handled
  // before ok decides the result.
  if (!ok && r.three_phase_split) {
    // Three phases: the sum of each phase's enthalpy on its own root.
    double sum = 0;
    for (int j = 0; j < 3; ++j) {
      thermo::StateProperties sp;
      if (!thermo::state_properties(r.phase_liquid[j] ? refhost::Phase::liquid : refhost::Phase::vapour, t, p, r.phase_composition[j],
                                    static_cast<int64_t>(comps.size()), comps.data(), selector, &sp))
        return false;
      sum += r.phase_fraction[j] * sp.h;
    }
    *h = sum;
    return std::isfinite(sum);
  }
  return ok && std::isfinite(r.h);
}

bool feed_temperature(const std::vector<int64_t>& comps, const std::vector<double>& flows,
                      int64_t selector, double p, double h, double* t) {
  thermo::FlashRequest req;
  req.spec = thermo::FlashSpec::p_duty;
  req.p = p;
  // Zero duty with feed_h given makes the flash keep the stream's enthalpy, so the temperature it
  // finds is the one belonging to h.
  req.duty = 0;
  req.feed_h = h;
  thermo::FlashResult r;
  const bool ok = thermo::flash(comps.data(), flows.data(), static_cast<int64_t>(comps.size()),
                                selector, req, &r);
  *t = r.t;
  return ok && std::isfinite(r.t) && r.t > 0;
}

bool stream_vapour_fraction(const std::vector<int64_t>& comps, const std::vector<double>& flows,
                            int64_t selector, double t, double p, double* vf) {
  thermo::FlashRequest req;
  req.spec = thermo::FlashSpec::t_p;
  req.t = t;
  req.p = p;
  thermo::FlashResult r;
  const bool ok = thermo::flash(comps.data(), flows.data(), static_cast<int64_t>(comps.size()),
                                selector, req, &r);
  *vf = r.vf;
  if (!ok && r.three_phase_split) {
    // Three phases: the fraction of the one off the liquid root.
    *vf = 0;
    // Fractions of 0.2 off the vapour root and 0.5 and 0.3 off the liquid root give 0.2.
    for (int j = 0; j < 3; ++j)
      if (!r.phase_liquid[j]) *vf += r.phase_fraction[j];
    return true;
  }
  return ok && std::isfinite(r.vf);
}

}  // namespace qevfs
