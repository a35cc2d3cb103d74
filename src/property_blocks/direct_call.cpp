/*
 * Computes the residual and the derivatives of an enthalpy or entropy relation whose composition
 * need not sum to 1. Both entry points turn the raw x into fractions in an arena block, then
 * evaluate the service picked by the family's table row through probe, which also reports
 * failures. The derivatives mix sources: finite differences for composition and pressure, the
 * service's own result for temperature, and a constant for y. Both advance the row and nonzero
 * counters by the same amounts.
 */
#include "property_blocks/direct_call.h"

#include <algorithm>
#include <cmath>

#include "host/diagnostics.h"
#include "host/services.h"
#include "property_blocks/phase_property.h"
#include "property_blocks/property_service.h"
#include "protocol/array1.h"
#include "protocol/protocol.h"

namespace qev::props {
namespace {

struct DirectRow {
  Service service;
  const char* vapour_line;  // line 1 of the messages, per phase
  const char* liquid_line;
  const char* res_line3;
  host::RoutineId res_id, jac_id;
  const char* jac_ending;
  bool divides_by_sum;  // composition column further divided by S
};

// The two families, in the order of DirectFamily.
constexpr DirectRow kDirect[] = {
    {Service::enthalpy,
     "error in vapor enthalpy evaluation.  conditions",
     "error in liquid enthalpy evaluation.  conditions",
     "enthalpy passed to solver will not be accurate.",
     {"qeve", "ncre"},
     {"qeve", "ncja"},
     ". enthalpy",
     false},
    {Service::mix_entropy,
     "error in vapor entropy evaluation.  conditions",
     "error in liquid entropy evaluation.  conditions",
     "entropy passed to solver will not be accurate.",
     {"qevs", "mcre"},
     {"qevs", "mcja"},
     ". entropy",
     true},
};

constexpr const char* kJacLine3 = "derivatives passed to solver will not be accurate.";

// The enumerator's value is the index, with no range check, so a new family needs its row at the
// matching place.
const DirectRow& row_of(DirectFamily f) noexcept { return kDirect[static_cast<int>(f)]; }

// a_i = |x_i|, S = their sum; a is divided by S unless S is exactly 0 or 1.
double normalise_absolute(int64_t nc, const double* x, double* a) noexcept {
  double s = 0.0;
  for (int64_t i = 0; i < nc; ++i) {
    a[i] = std::fabs(x[i]);
    s += a[i];
  }
  // For x = (1, -3), S is 4 and a becomes (0.25, 0.75). A sum of 0 leaves a all zero and avoids 0
  // / 0.
  if (s != 1.0 && s != 0.0) {
    for (int64_t i = 0; i < nc; ++i) a[i] /= s;
  }
  return s;
}

// One evaluation, its failure reported in lower case with the conditions
// passed to it.
double probe(const DirectRow& row, const host::RoutineId& id, const char* ending, const char* line3,
             Cell cell, const Site& site, double t, double p, const double* a) noexcept {
  const Evaluation e = evaluate(row.service, cell, site, t, p, a);
  // Reporting does not stop the evaluation: the value is returned whether or not the service
  // failed.
  if (e.error != 0) {
    const char* line1 = site.phase == host::Phase::liquid ? row.liquid_line : row.vapour_line;
    host::report_conditions(id, host::direct_call_group(site.diag), line1, t, p, ending, line3,
                            host::Case::lower);
  }
  return e.value;
}

}  // namespace

void direct_res(DirectFamily f, const int64_t* nc, const int64_t* phase, const int64_t* method,
                const int64_t* comps, const double* p, const double* t, const double* y,
                const int64_t* diag, int64_t* eq, int64_t* nz, const double* x,
                double* residuals) noexcept {
  const DirectRow& row = row_of(f);
  const Site site{*nc, comps, *method, *diag, host::phase_of(*phase)};
  const host::RealBlock a(site.nc);
  normalise_absolute(site.nc, x, a.data());
  const SimpleRow r = advance_simple(eq, nz, nonzeros(site.nc));
  const char* ending = site.phase == host::Phase::liquid ? ".  liquid" : ".  vapor";
  const double value =
      probe(row, row.res_id, ending, row.res_line3, Cell::value, site, *t, *p, a.data());
  const Array1 out(residuals);
  out(r.e) = value - *y;
}

void direct_jac(DirectFamily f, const int64_t* nc, const int64_t* phase, const int64_t* method,
                const int64_t* comps, const double* p, const double* t, const int64_t* diag,
                const double* perturbation, const double* p_scale, int64_t* eq, int64_t* nz,
                const double* x, double* values) noexcept {
  const DirectRow& row = row_of(f);
  const Site site{*nc, comps, *method, *diag, host::phase_of(*phase)};
  const int64_t n = site.nc;
  const double rel = *perturbation, t0 = *t, p0 = *p;
  const Array1 v(values);
  auto evaluation = [&](Cell cell, double tt, double pp, const double* at) {
    return probe(row, row.jac_id, row.jac_ending, kJacLine3, cell, site, tt, pp, at);
  };

  const host::RealBlock a_block(n);
  const Array1 a(a_block.data());
  const double s = normalise_absolute(n, x, a.data());
  const double f0 = evaluation(Cell::value, t0, p0, a.data());
  const SimpleRow r = advance_simple(eq, nz, nonzeros(n));

  {
    // Fraction a_m raised by d and the vector renormalised by 1 + d.
    const host::RealBlock b_block(n);
    const Array1 b(b_block.data());
    for (int64_t m = 1; m <= n; ++m) {
      const double am = a(m);
      // Scaling by the larger of a_m and 1 - a_m keeps the step from vanishing at either end of 0
      // to 1. With a_m = 0.2 and rel = 0.01, d is 0.008 and b_m is 0.208 / 1.008, about 0.2063.
      const double d = am < 0.5 ? rel * (1.0 - am) : rel * am;
      const double j = 1.0 + d;
      // Rebuilt from a in each pass, so steps do not accumulate; fractions that sum to 1 still do
      // so afterwards.
      for (int64_t i = 1; i <= n; ++i) b(i) = a(i) / j;
      b(m) = (am + d) / j;
      const double f1 = evaluation(Cell::value, t0, p0, b.data());
      double q = difference_quotient(f1 - f0, d);
      // With x_m positive, a step d in the fraction is a step S * d in x_m, so a quotient of 8
      // with S = 4 becomes 2.
      if (row.divides_by_sum && s != 0.0) q /= s;
      v(r.z0 + m) = q;
    }
  }

  // The scale keeps the step from shrinking to nothing at zero pressure: p0 = 0, rel = 0.001 and a
  // scale of 1000 give dp = 1.
  const double dp = std::max(std::fabs(rel * p0), std::fabs(rel * *p_scale));
  const double f_p = evaluation(Cell::value, t0, p0 + dp, a.data());
  v(r.z0 + n + 1) = difference_quotient(f_p - f0, dp);
  v(r.z0 + n + 2) = evaluation(Cell::t_derivative, t0, p0, a.data());
  // The residual is value minus y, hence -1 for y. With n = 2 the columns x1, x2, P, T, y fill z0
  // + 1 to z0 + 5.
  v(r.z0 + n + 3) = -1.0;
}

}  // namespace qev::props
