/*
 * Evaluates one phase property at T, P and the normalised composition and gives a solver its
 * residual, sparsity pattern and Jacobian. The family picks a row of a constant table, the phase
 * flag picks the texts in it, and shared code does the rest through evaluate. res and jac first
 * normalise x into the caller's work vector, and the service sees that vector, not x. jac rewrites
 * it for each composition step, so its order of steps matters. Service errors are reported but do
 * not stop the calculation: the value read back is still used.
 */
#include "property_blocks/phase_property.h"

#include <algorithm>
#include <cmath>

#include "host/diagnostics.h"
#include "property_blocks/property_service.h"
#include "protocol/array1.h"
#include "protocol/names.h"
#include "protocol/protocol.h"

namespace qev::props {
namespace {

constexpr double kThreshold = 1e-30;

// How the temperature column of JAC is obtained.
enum class TemperatureColumn {
  fixed_scale,         // forward difference, step scale 1000
  scale_argument,      // forward difference, step scale from the t_scale argument
  service_derivative,  // the service's own derivative (request 2)
};
constexpr double kFixedTemperatureScale = 1000.0;

struct PhaseText {
  const char* name_piece;
  const char* error_line;  // line 1 of every message of this phase
};

struct FamilyRow {
  Service service;
  // For heat capacity this is the enthalpy service's temperature derivative, so that family's
  // temperature column is a difference of derivatives.
  Cell cell;  // the result that is the block's property
  PhaseText vapour, liquid;
  const char* res_line3;
  host::RoutineId res_id, jac_id;
  const char* jac_ending;  // end of line 2 of the JAC messages
  TemperatureColumn t_column;
};

// The four families, in the order of Family.
constexpr FamilyRow kFamilies[] = {
    {Service::enthalpy,
     Cell::value,
     {"VAPENTH", "ERROR IN VAPOR ENTHALPY EVALUATION.  CONDITIONS"},
     {"LIQENTH", "ERROR IN LIQUID ENTHALPY EVALUATION.  CONDITIONS"},
     "ENTHALPY PASSED TO SOLVER WILL NOT BE ACCURATE.",
     {"QEVE", "NRES"},
     {"QEVE", "NJAC"},
     ". ENTHALPY",
     TemperatureColumn::fixed_scale},
    {Service::mix_entropy,
     Cell::value,
     {"VAPENTR", "ERROR IN VAPOR ENTROPY EVALUATION.  CONDITIONS"},
     {"LIQENTR", "ERROR IN LIQUID ENTROPY EVALUATION.  CONDITIONS"},
     "ENTROPY PASSED TO SOLVER WILL NOT BE ACCURATE.",
     {"QEVS", "MRES"},
     {"QEVS", "MJAC"},
     ". ENTROPY",
     TemperatureColumn::fixed_scale},
    {Service::volume,
     Cell::value,
     {"VAPVM", "ERROR IN VAPOR MOLAR VOLUME EVALUATION.  CONDITIONS"},
     {"LIQVM", "ERROR IN LIQUID MOLAR VOLUME EVALUATION.  CONDITIONS"},
     "MOLAR VOLUME PASSED TO SOLVER WILL NOT BE ACCURATE.",
     {"QEVV", "MRES"},
     {"QEVV", "MJAC"},
     ". VOLUME",
     TemperatureColumn::service_derivative},
    {Service::enthalpy,
     Cell::t_derivative,
     {"VAPCP", "ERROR IN VAPOR HEAT CAPACITY EVALUATION.  CONDITIONS"},
     {"LIQCP", "ERROR IN LIQUID HEAT CAPACITY EVALUATION.  CONDITIONS"},
     "HEAT CAPACITY PASSED TO SOLVER WILL NOT BE ACCURATE.",
     {"QEVC", "PRES"},
     {"QEVC", "PJAC"},
     ". ",
     TemperatureColumn::scale_argument},
};
constexpr int kFamilyCount = sizeof kFamilies / sizeof kFamilies[0];

constexpr const char* kJacLine3 = "DERIVATIVES PASSED TO SOLVER WILL NOT BE ACCURATE.";

// Each dispatcher's perturbation cell (0.001 times its perturbation base),
// filled on every mode-4 call and handed to JAC.
double perturbation_cells[kFamilyCount];

// The enum value is the index, so a Family added without a table row would read past the end.
const FamilyRow& row_of(Family f) noexcept { return kFamilies[static_cast<int>(f)]; }

const PhaseText& text_of(const FamilyRow& row, host::Phase ph) noexcept {
  return ph == host::Phase::liquid ? row.liquid : row.vapour;
}

// S = sum of |x_i|; the work vector receives x_i / S when S > 1e-30 and keeps
// its content otherwise.
double normalise(int64_t nc, const double* x, double* work) noexcept {
  double s = 0.0;
  for (int64_t i = 0; i < nc; ++i) s += std::fabs(x[i]);
  if (s > kThreshold) {
    for (int64_t i = 0; i < nc; ++i) work[i] = x[i] / s;
  }
  return s;
}

// Evaluations of one JAC call: each failure reported with the conditions
// passed to it.
class JacobianProbe {
 public:
  // Keeps references and the work pointer without copying: all three must outlive the probe, and
  // each call sees what work holds at that moment.
  JacobianProbe(const FamilyRow& row, const Site& site, const double* work)
      : row_(row), site_(site), work_(work) {}

  double at(Cell cell, double t, double p) const noexcept {
    const Evaluation e = evaluate(row_.service, cell, site_, t, p, work_);
    if (e.error != 0) {
      host::report_conditions(row_.jac_id, host::property_group(site_.diag),
                              text_of(row_, site_.phase).error_line, t, p, row_.jac_ending,
                              kJacLine3);
    }
    // A failure still yields a value; if the service wrote nothing, it is what the result cell
    // kept from an earlier call.
    return e.value;
  }
  double property(double t, double p) const noexcept { return at(row_.cell, t, p); }

 private:
  const FamilyRow& row_;
  const Site& site_;
  const double* work_;
};

}  // namespace

void dim(const int64_t* nc, int64_t* eq, int64_t* nz) noexcept {
  advance_simple(eq, nz, nonzeros(*nc));
}

void spr(const int64_t* nc, const int64_t* x_index, const int64_t* p_index, const int64_t* t_index,
         const int64_t* y_index, int64_t* eq, int64_t* nz, int64_t* rows, int64_t* cols) noexcept {
  const int64_t n = *nc;
  const SimpleRow r = advance_simple(eq, nz, nonzeros(n));
  Array1 row(rows), col(cols);
  // jac writes its values in this same order, so the two must change together. With nc = 2 and z0
  // = 5, entries 6 and 7 are composition, 8 is P, 9 is T and 10 is Y.
  for (int64_t i = 1; i <= n; ++i) col(r.z0 + i) = *x_index + i - 1;
  col(r.z0 + n + 1) = *p_index;
  col(r.z0 + n + 2) = *t_index;
  col(r.z0 + n + 3) = *y_index;
  for (int64_t k = 1; k <= n + 3; ++k) row(r.z0 + k) = r.e;
}

void nam(Family f, const int64_t* nc, const int64_t* phase, const int64_t* nw, int64_t* eq,
         int64_t* nz, int64_t* names) noexcept {
  const SimpleRow r = advance_simple(eq, nz, nonzeros(*nc));
  const PhaseText& text = text_of(row_of(f), host::phase_of(*phase));
  store_relation_name(text.name_piece, *nw, names, r.e);
}

void res(Family f, const int64_t* nc, const int64_t* phase, const int64_t* method,
         const int64_t* comps, const double* x, const double* p, const double* t, const double* y,
         const int64_t* diag, int64_t* eq, int64_t* nz, double* work, double* residuals) noexcept {
  const FamilyRow& row = row_of(f);
  const Site site{*nc, comps, *method, *diag, host::phase_of(*phase)};
  normalise(site.nc, x, work);
  const SimpleRow r = advance_simple(eq, nz, nonzeros(site.nc));
  // evaluate takes T before P, the reverse of this function's own parameters.
  const Evaluation e = evaluate(row.service, row.cell, site, *t, *p, work);
  if (e.error != 0) {
    const bool liquid = site.phase == host::Phase::liquid;
    host::report_conditions(row.res_id, host::property_group(site.diag),
                            text_of(row, site.phase).error_line, *t, *p,
                            liquid ? ".  LIQUID" : ".  VAPOR", row.res_line3);
  }
  const Array1 out(residuals);
  out(r.e) = e.value - *y;
}

void jac(Family f, const int64_t* nc, const int64_t* phase, const int64_t* method,
         const int64_t* comps, const double* x, const double* p, const double* t,
         const int64_t* diag, const double* perturbation, const double* x_scale,
         const double* p_scale, const double* t_scale, int64_t* eq, int64_t* nz, double* work,
         double* values) noexcept {
  const FamilyRow& row = row_of(f);
  const Site site{*nc, comps, *method, *diag, host::phase_of(*phase)};
  const int64_t n = site.nc;
  const double rel = *perturbation, t0 = *t, p0 = *p;
  const Array1 xv(x);
  const Array1 w(work);
  const Array1 v(values);
  const JacobianProbe probe(row, site, work);

  const double s = normalise(n, x, work);
  const bool normalised = s > kThreshold;
  // Base value of the differences below; it has to be taken after normalise and before the loop
  // alters work.
  const double f0 = probe.property(t0, p0);
  const SimpleRow r = advance_simple(eq, nz, nonzeros(n));

  // Composition: component m raised by d, the vector renormalised by the
  // new absolute sum (S + d for a non-negative entry).
  for (int64_t m = 1; m <= n; ++m) {
    if (!normalised) {
      // Work was not filled from x, so the property does not respond to x here; skipping also
      // keeps a vanishing S out of the divisors.
      v(r.z0 + m) = 0.0;
      continue;
    }
    const double xm = xv(m);
    // The scale puts a floor under the step, so a component at zero still moves: rel = 0.001, xm =
    // 0.25 and x_scale = 1 give d = 0.001, not 0.00025. If both products are zero,
    // difference_quotient returns 0.0.
    const double d = std::max(std::fabs(rel * xm), std::fabs(rel * *x_scale));
    double sum = d + s;
    if (xm < 0.0) {
      // Raising a negative entry can shrink the absolute sum: S = 1, xm = -0.2 and d = 0.001 give
      // 1 - 0.2 + 0.199 = 0.999, where S + d would be 1.001.
      const double moved = s - std::fabs(xm) + std::fabs(xm + d);
      // Guards the division: a lone component at -0.001 with d = 0.001 has a moved sum of 0, so S
      // + d = 0.002 stays the divisor.
      if (moved > kThreshold) sum = moved;
    }
    // Rebuilt from x on every pass, which also undoes the previous component's step.
    for (int64_t i = 1; i <= n; ++i) w(i) = xv(i) / sum;
    w(m) = (xm + d) / sum;
    // Dividing by d, the step in the raw x, makes the column include the effect of renormalising.
    // With S = 1, xm = 0.25 and d = 0.001 the service sees 0.251 / 1.001, about 0.25075.
    v(r.z0 + m) = difference_quotient(probe.property(t0, p0) - f0, d);
  }
  if (normalised) {
    // Puts back the base composition after the last component's step; otherwise the pressure and
    // temperature columns would be taken at a shifted mixture.
    for (int64_t i = 1; i <= n; ++i) w(i) = xv(i) / s;
  }

  // Same step rule as for composition: rel = 0.001, P = 5 and p_scale = 10 give a step of 0.01.
  const double dp = std::max(std::fabs(rel * p0), std::fabs(rel * *p_scale));
  v(r.z0 + n + 1) = difference_quotient(probe.property(t0, p0 + dp) - f0, dp);

  if (row.t_column == TemperatureColumn::service_derivative) {
    v(r.z0 + n + 2) = probe.at(Cell::t_derivative, t0, p0);
  } else {
    // t_scale may be null for the other families, so it is dereferenced only when the row asks for
    // the argument.
    const double scale =
        row.t_column == TemperatureColumn::fixed_scale ? kFixedTemperatureScale : *t_scale;
    // With the fixed scale of 1000 and rel = 0.001, T = 300 steps by 1 and T = 1500 by 1.5.
    const double dt = std::max(std::fabs(rel * t0), std::fabs(rel * scale));
    v(r.z0 + n + 2) = difference_quotient(probe.property(t0 + dt, p0) - f0, dt);
  }
  v(r.z0 + n + 3) = -1.0;
}

void set(Family f, const int64_t* nc, const int64_t* phase, const int64_t* method,
         const int64_t* comps, const double* x, const double* p, const double* t, const double* y,
         const int64_t* x_index, const int64_t* p_index, const int64_t* t_index,
         const int64_t* y_index, const double* perturbation_base, const double* x_scale,
         const double* p_scale, const double* t_scale, const int64_t* diag, const int64_t* nw,
         const int64_t* mode, int64_t* eq, int64_t* nz, double* work, int64_t* names, int64_t* rows,
         int64_t* cols, double* residuals, double* values) noexcept {
  if (!mode_is_within(*mode, 4)) return;
  switch (*mode) {
    case 0:
      dim(nc, eq, nz);
      break;
    case 1:
      nam(f, nc, phase, nw, eq, nz, names);
      break;
    case 2:
      spr(nc, x_index, p_index, t_index, y_index, eq, nz, rows, cols);
      break;
    case 3:
      res(f, nc, phase, method, comps, x, p, t, y, diag, eq, nz, work, residuals);
      break;
    case 4: {
      // Each family has its own cell, so a call for one leaves the others' perturbations alone. A
      // base of 0.01 gives a relative step of 0.00001.
      double& cell = perturbation_cells[static_cast<int>(f)];
      cell = 0.001 * *perturbation_base;
      jac(f, nc, phase, method, comps, x, p, t, diag, &cell, x_scale, p_scale, t_scale, eq, nz,
          work, values);
      break;
    }
  }
}

}  // namespace qev::props
