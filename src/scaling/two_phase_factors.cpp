// The two-phase flash block's scale factors, by variable kind and by row
// kind: the one definition XSCL, RSCL and every transform use.
#include "qev/host_services.h"
#include "scaling/two_phase_scaling.h"

namespace qev::two_phase {

ScaleSettings ScaleSettings::from_host() noexcept {
  const double* s = HOST_SCALE_SETTINGS;
  // s[3] is passed over, so s5 and s6 come from indices 4 and 5.
  return ScaleSettings{s[0], s[1], s[2], s[4], s[5]};
}

Factor variable_factor(Var kind, const ScaleSettings& s) noexcept {
  switch (kind) {
    case Var::temperature:
      return {s.s2, false};
    case Var::vapour_fraction:
      return {1.0, false};
    case Var::duty:
    case Var::vapour_enthalpy_flow:
    case Var::liquid_enthalpy_flow:
      return {s.s3 * s.s1, false};
    case Var::kvalue:
      return {s.s6, false};
    case Var::rpdf:
      // The flag makes the factor 1/S6. With S6 = 4, scale() gives 0.25 and to_scaled(2) gives 2 *
      // 4 = 8.
      return {s.s6, true};
    case Var::vapour_flow:
    case Var::liquid_flow:
    case Var::vapour_total:
    case Var::liquid_total:
    case Var::phi:
    case Var::upper_slack:
    case Var::lower_slack:
      // These kinds share the S1 factor returned after the switch.
      break;
  }
  return {s.s1, false};
}

Factor row_factor(Row kind, const ScaleSettings& s) noexcept {
  switch (kind) {
    case Row::kvalue:
      return {s.s6, false};
    case Row::rpdf:
      return {s.s6, true};
    case Row::vapour_enthalpy_flow:
    case Row::liquid_enthalpy_flow:
    case Row::energy:
      return {s.s3 * s.s1, false};
    // The remaining row kinds take S1. Row::phi is among them for the residuals, but sclj divides
    // its Jacobian entries by the column scale stored for phi instead.
    default:
      break;
  }
  return {s.s1, false};
}

}  // namespace qev::two_phase
