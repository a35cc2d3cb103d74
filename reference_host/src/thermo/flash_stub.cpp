/*
 * Supplies bodies for the flash entry points that do no calculation: both backend methods leave
 * their outputs as they were, and the phase and flash routines return fixed answers. Only the
 * mapping from integer codes to flash specifications carries real logic.
 */
#include "refhost/thermo.h"
namespace refhost::thermo {
// Code 2 has no case of its own, so it falls to t_p together with 0, negative and other unknown
// codes.
FlashSpec flash_spec_from_code(int64_t code) {
  switch (code) {
    case 1: return FlashSpec::p_duty;
    case 3: return FlashSpec::p_vf;
    case 4: return FlashSpec::t_duty;
    case 5: return FlashSpec::t_vf;
    default: return FlashSpec::t_p;
  }
}
void ThermoBackend::flash(double*, int64_t, int64_t, double, double*, double*, double*, double*) {}
void ThermoBackend::flash_ext(int64_t, const int64_t*, const double*, double*, double*, double*,
                              double*, double*, double*, double*, double*, const int64_t*,
                              int64_t, int64_t*) {}
bool flash(const int64_t*, const double*, int64_t, int64_t, const FlashRequest&, FlashResult* out) {
  out->converged = false;
  return false;
}
bool is_stable(double, double, const double*, int64_t, const int64_t*, int64_t, double*) { return true; }
double rachford_rice(const double*, const double*, int64_t, double*, double*) { return 0.0; }
bool evaluate_phase(Phase, double, double, const double*, int64_t, const int64_t*, int64_t,
                    PhaseEvaluation*) { return false; }
}  // namespace refhost::thermo
