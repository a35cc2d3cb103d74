// Messages of the two-phase flash operations after a failed host service,
// and the calls that report them.
#pragma once

#include <cstdint>

#include "host/diagnostics.h"

namespace qev::two_phase {

// The three failing services of the residual and initialisation routines.
enum class Service { kvalues, vapour_enthalpy, liquid_enthalpy };

// Reports a failure of `service` at (t, p) for the routine named by the
// identifier words "QEV_" and `second`, when the host's check agrees.
inline void report(const char* second, Service service, int64_t diag, double t, double p) noexcept {
  struct Text {
    const char *line1, *ending, *line3;
  };
  static constexpr Text kTexts[] = {
      {"ERROR IN EQUILIBRIUM K-VALUE EVALUATION.  CONDITIONS", ".  K-VALUE",
       "RESIDUALS PASSED TO SOLVER WILL NOT BE ACCURATE."},
      {"ERROR IN VAPOR ENTHALPY EVALUATION.  CONDITIONS", ".  VAPOR",
       "ENTHALPY PASSED TO SOLVER WILL NOT BE ACCURATE."},
      {"ERROR IN LIQUID ENTHALPY EVALUATION.  CONDITIONS", ".  LIQUID",
       "ENTHALPY PASSED TO SOLVER WILL NOT BE ACCURATE."},
  };
  const Text& m = kTexts[static_cast<int>(service)];
  host::RoutineId id{};
  for (int i = 0; i < 4; ++i) id.first[i] = "QEV_"[i], id.second[i] = second[i];
  host::report_conditions(id, host::property_group(diag), m.line1, t, p, m.ending, m.line3);
}

}  // namespace qev::two_phase
